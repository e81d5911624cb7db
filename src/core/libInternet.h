#pragma once
// The small internet layer: HTTP downloads (to a file with progress, or to a text), the
// connectivity test by ICMP ping with a cached answer, map addresses opened in the web browser,
// and the lookup of a Brazilian postal code (CEP) through public address services.
//
// Outside addresses are settings of "Configura/internet.ini", section "internet": "ping_host",
// "mapas_regional", "mapas_geral", "cep_republicavirtual", "cep_viacep", "cep_correios"
// (scheme and host; the paths are fixed).
#include "libDateTime.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QIODevice;

struct TBVCepEndereco {
    QString Bairro;
    QString CEP;
    QString Complemento;
    QString Logradouro;
    QString Municipio;
    QString TipoDoLogradouro;
    QString UF;
};

using TOnWriteStream = std::function<void(QObject* Sender, qint64 APos)>;

// Wraps another stream and owns it; after every write it reports the position.
class TDownloadStream {
public:
    explicit TDownloadStream(std::unique_ptr<QIODevice> stream);
    ~TDownloadStream();
    qint64 Read(char* data, qint64 size);
    qint64 Write(const char* data, qint64 size);
    bool Seek(qint64 pos);
    void DoProgress();
    QIODevice* Stream() const { return stream_.get(); }
    TOnWriteStream OnWriteStream;
private:
    std::unique_ptr<QIODevice> stream_;
};

class TDownloader {
public:
    bool ShowProgress = false;
    qint64 Downloaded = 0;
    // Downloads into a temporary file renamed to FileName only when complete; a failure removes
    // the partial file and leaves an older FileName unchanged.
    bool DownloadFile(const QString& URL, const QString& FileName);
    QString DownloadText(const QString& URL, bool CheckOnline);
    void DoOnWriteStream(QObject* Sender, qint64 APos);
private:
    class TBVProgressScope* progress_ = nullptr;
};

bool InternetDownload(const QString& URL, const QString& FileName, bool ShowProgress);
bool InternetTextFromUrl(const QString& URL, QString& Text, bool CheckOnline);
// Reply time in milliseconds of one ICMP echo; -1 on failure or time-out.
int InternetPing(const QString& Host, int Timeout);
bool InternetOnLine();
QString InternetGoogleMapsRota(const QString& Origin, const QString& Destination);
void InternetGoogleMapsRotaNav(const QString& Origin, const QString& Destination);
void InternetGoogleMapsLatitude(double Latitude, double Longitude);
void InternetFindCep(const QString& CEP, TBVCepEndereco& Endereco);

// The address InternetGoogleMapsLatitude opens.
QString InternetGoogleMapsLatitudeUrl(double Latitude, double Longitude);
// A URL text as typed (blanks, accents) made into a well-formed address, UTF-8 percent codes.
QByteArray InternetEncodeUrl(const QString& URL);

// The web-browser seam: the program opens addresses through it (the desktop's browser by default);
// tests install a recorder.
using TBVBrowserOpener = std::function<void(const QUrl&)>;
void SetBrowserOpener(TBVBrowserOpener opener);   // empty: the desktop's browser
void BrowserOpen(const QUrl& url);

// Connectivity cache and its clock; tests replace the clock and the ping.
void InternetOnLineReset();   // the state at program start
void InternetSetClock(std::function<TDateTime()> now);
void InternetSetOnlinePing(std::function<int(const QString& host, int timeout)> ping);
