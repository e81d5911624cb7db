/*
 * Implements the internet layer on libcurl, raw sockets and Qt. Every HTTP call goes through
 * httpRun, which either feeds the body to a sink callback or raises; the file, text and
 * address-lookup paths differ only in what their sink does with the bytes. The connectivity answer
 * is a process-wide cache guarded by gOnlineMutex, with a replaceable clock and ping. The browser
 * opener is a second mutex-guarded global. Postal-code lookup asks three service clients in a
 * fixed order and keeps the first address that has a city.
 */
#include "libInternet.h"

#include "libDialogSeam.h"
#include "libProgress.h"
#include "libfiles.h"
#include "libinifile.h"
#include "libnumbers.h"
#include "libtrace.h"

#include <QDesktopServices>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUrlQuery>

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <mutex>

namespace {

// Unit name handed to guardedNoDepthUnit and to every trace message of this file.
constexpr const char* kUnit = "libinternet";
const QString kIni = QStringLiteral("internet.ini");
const QString kSection = QStringLiteral("internet");

// Reads one key of the internet section and falls back to def. Surrounding blanks are removed, so
// a value typed with spaces still parses as an address.
QString setting(const char* key, const char* def)
{
    return IniLoadString(kIni, kSection, QString::fromLatin1(key), QString::fromLatin1(def)).trimmed();
}

// ---- HTTP over libcurl ------------------------------------------------------------------------

void curlGlobalInit()
{
    // curl_global_init must run once before easy handles are used; call_once makes concurrent
    // first requests wait for a single initialisation.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Text requests are capped as a whole. File requests have no total limit and are aborted only when
// they stall; see httpRun.
enum class TTimeouts { Text, File };

// One request description. It is libcurl's write-callback user data, so it must outlive
// curl_easy_perform.
struct THttpRequest {
    QByteArray url;
    QByteArray postBody;          // a POST when not null
    QList<QByteArray> headers;
    TTimeouts timeouts = TTimeouts::Text;
    std::function<bool(const char*, size_t)> sink;   // false aborts the transfer
};

// libcurl write callback. Returning anything other than the byte count it was given makes libcurl
// stop with a write error, which httpRun then raises. An exception must not cross the C library,
// so it becomes the same short return.
size_t writeThunk(char* ptr, size_t size, size_t nmemb, void* ud)
{
    auto* req = static_cast<THttpRequest*>(ud);
    const size_t n = size * nmemb;
    try {
        return req->sink(ptr, n) ? n : 0;
    } catch (...) {
        return 0;   // the error surfaces as a failed write
    }
}

// Runs one request; raises on a network failure or a final status other than 200.
void httpRun(THttpRequest& req)
{
    // The handle and the header list are released by their unique_ptr guards, also when RaiseError
    // leaves early.
    curlGlobalInit();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> c(curl_easy_init(), &curl_easy_cleanup);
    if (!c) RaiseError(QStringLiteral("Não foi possível iniciar o cliente HTTP."));
    char errbuf[CURL_ERROR_SIZE] = {0};
    CURL* h = c.get();
    curl_easy_setopt(h, CURLOPT_URL, req.url.constData());
    // Only HTTP and HTTPS are accepted, both for the first address and for each redirect, with at
    // most 10 redirects.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    // No signals are used, so timeouts also work on threads other than the main one.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 15L);
    // Text requests get 15 s to connect and 60 s for the whole exchange. File requests get 15 s to
    // connect and are then aborted only after 30 s straight under 1024 bytes per second, so a
    // large download may run as long as it keeps moving.
    if (req.timeouts == TTimeouts::Text) {
        curl_easy_setopt(h, CURLOPT_TIMEOUT, 60L);
    } else {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1024L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
    }
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeThunk);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &req);
    // The header list must stay alive until curl_easy_perform returns; hdrGuard frees it when the
    // function ends.
    curl_slist* hdrs = nullptr;
    for (const QByteArray& hd : req.headers) hdrs = curl_slist_append(hdrs, hd.constData());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> hdrGuard(hdrs, &curl_slist_free_all);
    if (hdrs) curl_easy_setopt(h, CURLOPT_HTTPHEADER, hdrs);
    // A null body means GET; a non-null but empty QByteArray still makes a POST with no content.
    if (!req.postBody.isNull()) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.postBody.constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, long(req.postBody.size()));
    }
    const CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK) {
        // The error buffer is preferred when libcurl filled it, being more specific than the
        // generic code text.
        const QString detail = errbuf[0] ? QString::fromUtf8(errbuf) : QString::fromUtf8(curl_easy_strerror(rc));
        RaiseError(QStringLiteral("Falha na requisição a %1: %2").arg(QString::fromUtf8(req.url), detail));
    }
    // Only a final 200, after redirects are followed, is success; 204, 206 or any other status
    // raises.
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200)
        RaiseError(QStringLiteral("Falha na requisição a %1: resposta HTTP %2").arg(QString::fromUtf8(req.url)).arg(status));
}

// Collects the whole body in memory, which suits small answers; files use the streaming sink in
// TDownloader::DownloadFile.
QByteArray httpGetBytes(const QByteArray& url, const QByteArray& postBody = QByteArray(),
                        const QList<QByteArray>& headers = {})
{
    QByteArray body;
    THttpRequest req;
    req.url = url;
    req.postBody = postBody;
    req.headers = headers;
    req.sink = [&](const char* p, size_t n) {
        body.append(p, qsizetype(n));
        return true;
    };
    httpRun(req);
    return body;
}

// ---- Connectivity cache -----------------------------------------------------------------------

std::mutex gOnlineMutex;
bool gOnlineChecked = false;   // the first call pings at once
// Set at start-up but ignored until gOnlineChecked is true.
TDateTime gLastOnlineCheck = Now();
bool gLastOnlineAnswer = false;
// Test hooks; when empty, Now() and InternetPing are used. Both are read and written only under
// gOnlineMutex.
std::function<TDateTime()> gClock;
std::function<int(const QString&, int)> gOnlinePing;

// Must be called with gOnlineMutex held, since gClock may be replaced concurrently.
TDateTime clockNow() { return gClock ? gClock() : Now(); }

// ---- Ping -------------------------------------------------------------------------------------

quint16 icmpChecksum(const unsigned char* data, size_t len)
{
    // Internet checksum: big-endian 16-bit words are summed, an odd last byte is padded with a
    // zero low byte, carries are folded back until the sum fits 16 bits, then the result is
    // inverted. Example: the words 0x0800 and 0x0001 sum to 0x0801, giving 0xF7FE.
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < len; i += 2) sum += quint32(data[i] << 8 | data[i + 1]);
    if (len & 1) sum += quint32(data[len - 1] << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

// -2: the system does not allow the socket (try another way); -1: no reply; else milliseconds.
int pingDatagram(const sockaddr_in& addr, int timeout)
{
    // Opens an ICMP datagram socket. When the system refuses it, -2 tells InternetPing to try the
    // ping program instead.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (fd < 0) return -2;
    // Closes the socket on every return path.
    struct Closer { int fd; ~Closer() { ::close(fd); } } closer{fd};
    unsigned char pkt[64] = {0};
    pkt[0] = ICMP_ECHO;
    pkt[6] = 0;
    pkt[7] = 1;   // sequence 1; the kernel sets the identifier
    // Payload bytes 8 to 63 hold their own index as filler. The checksum covers all 64 bytes and
    // is written into bytes 2 and 3.
    for (size_t i = 8; i < sizeof pkt; ++i) pkt[i] = static_cast<unsigned char>(i);
    const quint16 ck = icmpChecksum(pkt, sizeof pkt);
    pkt[2] = static_cast<unsigned char>(ck >> 8);
    pkt[3] = static_cast<unsigned char>(ck & 0xFF);
    QElapsedTimer t;
    t.start();
    // A failed send counts as no reply (-1), not as a missing facility.
    if (::sendto(fd, pkt, sizeof pkt, 0, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) < 0) return -1;
    // Non-matching replies are skipped and the wait resumes with only the time left, so the total
    // never passes timeout. A timeout of 0 or less returns -1 right after sending, and a poll
    // error also gives -1.
    for (;;) {
        const qint64 left = timeout - t.elapsed();
        if (left <= 0) return -1;
        pollfd pfd{fd, POLLIN, 0};
        const int r = ::poll(&pfd, 1, int(left));
        if (r <= 0) return -1;
        unsigned char buf[1500];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // Byte 0 must be the echo-reply type and bytes 6 and 7 the sequence sent; anything shorter
        // than the 8-byte header is ignored.
        if (n >= 8 && buf[0] == ICMP_ECHOREPLY && buf[6] == 0 && buf[7] == 1) return int(t.elapsed());
    }
}

int pingProgram(const QString& host, int timeout)
{
    const QString ping = QStringLiteral("/usr/bin/ping");
    if (!QFileInfo(ping).isExecutable()) return -2;
    // Rounds the millisecond timeout up to whole seconds for -W, with at least 1: 2000 gives 2,
    // 2500 gives 3 and 0 gives 1.
    const int seconds = std::max(1, (timeout + 999) / 1000);
    QProcess p;
    // "--" keeps a host text from being read as an option.
    p.start(ping, {QStringLiteral("-c1"), QStringLiteral("-n"), QStringLiteral("-W%1").arg(seconds), QStringLiteral("--"), host});
    // A program that does not start is treated like a missing one (-2), so InternetPing can report
    // that no means of pinging exists.
    if (!p.waitForStarted(5000)) return -2;
    // The program gets its own -W wait plus 5 s of margin; past that it is killed and the host
    // counts as unreachable.
    if (!p.waitForFinished(seconds * 1000 + 5000)) {
        p.kill();
        p.waitForFinished(2000);
        return -1;
    }
    // A non-zero exit or a crash gives -1.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return -1;
    // Takes the reply time from the output and truncates it: "time=12.7 ms" gives 12 and "time<1
    // ms" gives 1.
    static const QRegularExpression re(QStringLiteral("time[=<]([0-9.]+) ms"));
    const auto m = re.match(QString::fromLocal8Bit(p.readAllStandardOutput()));
    if (!m.hasMatch()) return -1;
    return int(m.captured(1).toDouble());
}

// ---- Postal-code services ---------------------------------------------------------------------

QString onlyDigits(const QString& s)
{
    // Drops every non-digit, so "01001-000" becomes "01001000". Text with no digits gives an empty
    // string, which InternetFindCep treats as not found.
    QString out;
    for (QChar c : s)
        if (c.isDigit()) out += c;
    return out;
}

// Valid UTF-8 passes unchanged. Any decoding error means the bytes are reread as Latin-1 and
// re-encoded, since QJsonDocument expects UTF-8. The decoded string serves only to detect the
// error.
QByteArray toUtf8Json(const QByteArray& raw)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8.decode(raw);
    if (!utf8.hasError()) return raw;
    return QString::fromLatin1(raw).toUtf8();   // services that answer in Latin-1
}

// Strings are trimmed and numbers are printed without decimals, so a JSON 1 or 1.0 gives "1". Any
// other type, or a missing key, gives an empty string.
QString jsonText(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString()) return v.toString().trimmed();
    if (v.isDouble()) return QString::number(v.toDouble(), 'f', 0);
    return QString();
}

// The configured value must parse strictly and have a host; a bad setting raises instead of
// sending a request.
QUrl serviceUrl(const char* key, const char* def)
{
    QUrl u(setting(key, def), QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty()) RaiseError(QStringLiteral("Endereço de serviço inválido: %1").arg(QString::fromLatin1(key)));
    return u;
}

// Splits "Rua das Flores" into the street-type word and the name when the service gives no type.
void splitStreet(TBVCepEndereco& e);

// Each client answers the number of addresses found (0 or 1), filling e.
int cepRepublicaVirtual(const QString& cep, TBVCepEndereco& e)
{
    // The setting supplies scheme and host only: setPath overwrites its path and setQuery replaces
    // its query.
    QUrl u = serviceUrl("cep_republicavirtual", "http://cep.republicavirtual.com.br");
    u.setPath(QStringLiteral("/web_cep.php"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("cep"), QString::fromLatin1(QUrl::toPercentEncoding(cep)));
    q.addQueryItem(QStringLiteral("formato"), QStringLiteral("json"));
    u.setQuery(q);
    const QJsonObject o = QJsonDocument::fromJson(toUtf8Json(httpGetBytes(u.toEncoded()))).object();
    // "resultado": 1 a full address, 2 a city with a single code, 0 not found.
    const int res = jsonText(o, "resultado").toInt();
    // Result 2 can leave the district and street empty; the address still counts when a city came
    // back.
    if (res != 1 && res != 2) return 0;
    e.UF = jsonText(o, "uf");
    e.Municipio = jsonText(o, "cidade");
    e.Bairro = jsonText(o, "bairro");
    e.TipoDoLogradouro = jsonText(o, "tipo_logradouro");
    e.Logradouro = jsonText(o, "logradouro");
    // Here the code is taken from the query, not from the answer.
    e.CEP = cep;
    return e.Municipio.isEmpty() ? 0 : 1;
}

int cepViaCep(const QString& cep, TBVCepEndereco& e)
{
    QUrl u = serviceUrl("cep_viacep", "https://viacep.com.br");
    // The code is already percent-encoded, so the path is set in tolerant mode.
    u.setPath(QStringLiteral("/ws/") + QString::fromLatin1(QUrl::toPercentEncoding(cep)) + QStringLiteral("/json/"),
              QUrl::TolerantMode);
    const QJsonObject o = QJsonDocument::fromJson(toUtf8Json(httpGetBytes(u.toEncoded()))).object();
    // Not found: {"erro": true} (older answers: "true").
    const QJsonValue erro = o.value(QLatin1String("erro"));
    // An answer that is not a JSON object parses to an empty object and also counts as not found.
    if (o.isEmpty() || erro.toBool() || erro.toString() == QLatin1String("true")) return 0;
    // Here the code comes from the answer, not from the query.
    e.CEP = jsonText(o, "cep");
    e.Logradouro = jsonText(o, "logradouro");
    e.Complemento = jsonText(o, "complemento");
    e.Bairro = jsonText(o, "bairro");
    e.Municipio = jsonText(o, "localidade");
    e.UF = jsonText(o, "uf");
    // No type field is read from this service, so splitStreet always splits a non-empty street
    // here.
    splitStreet(e);
    return e.Municipio.isEmpty() ? 0 : 1;
}

int cepCorreios(const QString& cep, TBVCepEndereco& e)
{
    QUrl u = serviceUrl("cep_correios", "https://apps.correios.com.br");
    u.setPath(QStringLiteral("/SigepMasterJPA/AtendeClienteService/AtendeCliente"));
    // Builds the SOAP envelope by hand. The envelope element carries the soapenv namespace and
    // declares the cli prefix, and the inner elements use those prefixes in their names.
    QDomDocument doc;
    QDomElement env = doc.createElementNS(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"), QStringLiteral("soapenv:Envelope"));
    env.setAttribute(QStringLiteral("xmlns:cli"), QStringLiteral("http://cliente.bean.master.sigep.bsb.correios.com.br/"));
    doc.appendChild(env);
    QDomElement body = doc.createElement(QStringLiteral("soapenv:Body"));
    env.appendChild(body);
    QDomElement call = doc.createElement(QStringLiteral("cli:consultaCEP"));
    body.appendChild(call);
    QDomElement cepEl = doc.createElement(QStringLiteral("cep"));
    cepEl.appendChild(doc.createTextNode(cep));
    call.appendChild(cepEl);
    // The non-null body makes httpRun send a POST; toByteArray(-1) writes the XML without
    // indentation.
    const QByteArray answer = httpGetBytes(u.toEncoded(), doc.toByteArray(-1),
                                           {"Content-Type: text/xml; charset=utf-8", "SOAPAction: \"\""});
    QDomDocument rd;
    // Parsed with namespace processing; a body that is not XML counts as not found.
    if (!rd.setContent(answer, true)) return 0;
    // The return element is looked up in any namespace first and then by its plain tag name; with
    // neither, nothing was found.
    const QDomNodeList ret = rd.elementsByTagNameNS(QStringLiteral("*"), QStringLiteral("return"));
    QDomElement r = ret.isEmpty() ? rd.documentElement().firstChildElement() : ret.at(0).toElement();
    if (ret.isEmpty()) {
        const QDomNodeList plain = rd.elementsByTagName(QStringLiteral("return"));
        if (plain.isEmpty()) return 0;
        r = plain.at(0).toElement();
    }
    // Missing children give empty strings, so an answer without a city returns 0. The street comes
    // from "end" and the complement from "complemento2".
    auto child = [&](const char* name) { return r.firstChildElement(QString::fromLatin1(name)).text().trimmed(); };
    e.Bairro = child("bairro");
    e.CEP = child("cep");
    e.Municipio = child("cidade");
    e.Complemento = child("complemento2");
    e.Logradouro = child("end");
    e.UF = child("uf");
    splitStreet(e);
    return e.Municipio.isEmpty() ? 0 : 1;
}

// A type the service already gave is kept, and an empty street leaves both fields alone.
void splitStreet(TBVCepEndereco& e)
{
    if (!e.TipoDoLogradouro.isEmpty() || e.Logradouro.isEmpty()) return;
    e.TipoDoLogradouro = TipoLogradouro(e.Logradouro);
    e.Logradouro = NomeLogradouro(e.Logradouro).trimmed();
}

// The installed browser opener, guarded by gBrowserMutex; when empty, the desktop's default is
// used.
TBVBrowserOpener gBrowser;
std::mutex gBrowserMutex;

}   // namespace

// ---- TDownloadStream --------------------------------------------------------------------------

TDownloadStream::TDownloadStream(std::unique_ptr<QIODevice> stream) : stream_(std::move(stream))
{
    // A random-access stream is rewound to its beginning; a sequential one cannot seek and is used
    // where it stands.
    guardedNoDepthUnit(kUnit, [&] {
        if (stream_ && !stream_->isSequential()) stream_->seek(0);
    });
}

TDownloadStream::~TDownloadStream()
{
    guardedNoDepthUnit(kUnit, [&] { stream_.reset(); });
}

qint64 TDownloadStream::Read(char* data, qint64 size)
{
    return guardedNoDepthUnit(kUnit, qint64(-1), [&] { return stream_->read(data, size); });
}

qint64 TDownloadStream::Write(const char* data, qint64 size)
{
    return guardedNoDepthUnit(kUnit, qint64(-1), [&] {
        // Progress is reported after every write, whole or partial. For a file written from the
        // start, the reported position equals the byte count so far.
        const qint64 n = stream_->write(data, size);
        DoProgress();
        return n;
    });
}

bool TDownloadStream::Seek(qint64 pos)
{
    return guardedNoDepthUnit(kUnit, false, [&] { return stream_->seek(pos); });
}

void TDownloadStream::DoProgress()
{
    guardedNoDepthUnit(kUnit, [&] {
        // The sender is always nullptr; without a handler nothing is reported.
        if (OnWriteStream) OnWriteStream(nullptr, stream_->pos());
    });
}

// ---- TDownloader ------------------------------------------------------------------------------

void TDownloader::DoOnWriteStream(QObject*, qint64 APos)
{
    guardedNoDepthUnit(kUnit, [&] {
        // Downloaded follows the last reported position. The status passes position 0 because the
        // window DownloadFile opens has no bar.
        Downloaded = APos;
        if (ShowProgress && progress_) progress_->status(QStringLiteral("Baixado: ") + FileSizeToText(double(APos)), 0);
    });
}

bool TDownloader::DownloadFile(const QString& URL, const QString& FileName)
{
    return guardedNoDepthUnit(kUnit, false, [&] {
        // The progress window lives only for this call. Reset clears progress_ on every exit,
        // including an exception, so a later callback never reaches a dead window.
        std::unique_ptr<TBVProgressScope> window;
        if (ShowProgress) window = std::make_unique<TBVProgressScope>(QStringLiteral("Iniciando download"), false, 0);
        progress_ = window.get();
        struct Reset { TDownloader* d; ~Reset() { d->progress_ = nullptr; } } reset{this};

        // The body goes to a temporary file beside FileName; only a complete download replaces it.
        auto file = std::make_unique<QSaveFile>(FileName);
        // raw stays valid after ownership moves into stream, which lives until the end of this
        // block; commit must happen before then.
        QSaveFile* raw = file.get();
        if (!raw->open(QIODevice::WriteOnly))
            RaiseError(QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(FileName, raw->errorString()));
        TDownloadStream stream(std::move(file));
        // Each write of the body updates Downloaded and the progress text through DoOnWriteStream.
        stream.OnWriteStream = [this](QObject* s, qint64 pos) { DoOnWriteStream(s, pos); };
        THttpRequest req;
        req.url = InternetEncodeUrl(URL);
        req.timeouts = TTimeouts::File;
        // A short write returns false, which makes libcurl abort and httpRun raise.
        req.sink = [&](const char* p, size_t n) { return stream.Write(p, qint64(n)) == qint64(n); };
        httpRun(req);   // on failure the temporary file is discarded with the stream
        // commit replaces FileName only now that the whole body is in the temporary file; it can
        // still fail and then raises.
        if (!raw->commit())
            RaiseError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(FileName, raw->errorString()));
        return true;
    });
}

QString TDownloader::DownloadText(const QString& URL, bool CheckOnline)
{
    return guardedNoDepthUnit(kUnit, QString(), [&] {
        // When the cache says offline, the user may still go on; declining returns an empty text.
        if (CheckOnline && !InternetOnLine()
            && !DialogQuestionWarn(QStringLiteral("O sistema não detectou conexão com a internet, deseja continuar o processo mesmo assim?")))
            return QString();
        // The body is decoded as UTF-8 whatever charset the server declares.
        return QString::fromUtf8(httpGetBytes(InternetEncodeUrl(URL)));
    });
}

// ---- Operations -------------------------------------------------------------------------------

QByteArray InternetEncodeUrl(const QString& URL)
{
    const QUrl u(URL.trimmed(), QUrl::TolerantMode);
    if (!u.isValid() || u.scheme().isEmpty()) RaiseError(QStringLiteral("Endereço inválido: %1").arg(URL));
    return u.toEncoded();
}

bool InternetDownload(const QString& URL, const QString& FileName, bool ShowProgress)
{
    return guardedNoDepthUnit(kUnit, false, [&] {
        // A fresh downloader per call, so Downloaded and the progress state never carry over
        // between calls.
        TDownloader d;
        d.ShowProgress = ShowProgress;
        return d.DownloadFile(URL, FileName);
    });
}

bool InternetTextFromUrl(const QString& URL, QString& Text, bool CheckOnline)
{
    // Text is cleared first, so every failure leaves it empty; an empty body with status 200 also
    // reports false.
    Text.clear();
    return guardedNoDepthUnit(kUnit, false, [&] {
        TDownloader d;
        Text = d.DownloadText(URL, CheckOnline);
        return !Text.isEmpty();
    });
}

int InternetPing(const QString& Host, int Timeout)
{
    return guardedNoDepthUnit(kUnit, -1, [&] {
        const QByteArray host = Host.trimmed().toUtf8();
        // A leading '-' is refused, so the host text can never pass for an option of the ping
        // program.
        if (host.isEmpty() || host.startsWith('-')) RaiseError(QStringLiteral("Endereço inválido para ping: %1").arg(Host));
        addrinfo hints{};
        // IPv4 only, and only the first resolved address is used.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* res = nullptr;
        if (::getaddrinfo(host.constData(), nullptr, &hints, &res) != 0 || !res) {
            TraceMessage(QString::fromLatin1(kUnit), QString(), QStringLiteral("InternetPing"),
                         QStringLiteral("host não encontrado: ") + Host);
            return -1;
        }
        sockaddr_in addr{};
        // With AF_INET, ai_addr holds a sockaddr_in, so exactly that size is copied.
        memcpy(&addr, res->ai_addr, sizeof addr);
        ::freeaddrinfo(res);
        // The datagram socket is tried first. Only when it is unavailable (-2) is the ping program
        // run, given the numeric address so the name is not resolved again.
        int ms = pingDatagram(addr, Timeout);
        if (ms == -2) {
            char ip[INET_ADDRSTRLEN] = {0};
            ::inet_ntop(AF_INET, &addr.sin_addr, ip, sizeof ip);
            ms = pingProgram(QString::fromLatin1(ip), Timeout);
        }
        // -2 never leaves this function: with no means of pinging, the caller gets -1 just as for
        // an unreachable host.
        if (ms == -2) {
            TraceMessage(QString::fromLatin1(kUnit), QString(), QStringLiteral("InternetPing"),
                         QStringLiteral("nenhum meio de ping disponível neste sistema"));
            return -1;
        }
        return ms;
    });
}

bool InternetOnLine()
{
    return guardedNoDepthUnit(kUnit, false, [&] {
        std::function<int(const QString&, int)> ping;
        {
            std::lock_guard lock(gOnlineMutex);
            // The age is the absolute difference in days times 86400, so a clock set back also
            // expires the cache; the 1e-6 absorbs rounding. Example: a check 8.64 s ago (0.0001
            // days) answers from the cache, and so does one 10.9 s ago, since it truncates to 10;
            // a check 11 s ago pings again.
            const TDateTime now = clockNow();
            const qint64 seconds = qint64(std::fabs(now - gLastOnlineCheck) * 86400.0 + 1e-6);
            if (gOnlineChecked && seconds <= 10) return gLastOnlineAnswer;
            // The ping runs outside the lock, so other callers are not held up for its 2 s. Two
            // callers arriving together may both ping, and the last to finish sets the cache.
            ping = gOnlinePing;
        }
        const QString host = setting("ping_host", "www.google.com");
        // Any reply time, 0 included, means online.
        const bool answer = (ping ? ping(host, 2000) : InternetPing(host, 2000)) >= 0;
        std::lock_guard lock(gOnlineMutex);
        gLastOnlineAnswer = answer;
        gLastOnlineCheck = clockNow();
        gOnlineChecked = true;
        return answer;
    });
}

void InternetOnLineReset()
{
    std::lock_guard lock(gOnlineMutex);
    // The next InternetOnLine pings at once, since gOnlineChecked is false.
    gOnlineChecked = false;
    gLastOnlineAnswer = false;
    gLastOnlineCheck = clockNow();
}

void InternetSetClock(std::function<TDateTime()> now)
{
    std::lock_guard lock(gOnlineMutex);
    gClock = std::move(now);
}

void InternetSetOnlinePing(std::function<int(const QString&, int)> ping)
{
    std::lock_guard lock(gOnlineMutex);
    gOnlinePing = std::move(ping);
}

QString InternetGoogleMapsRota(const QString& Origin, const QString& Destination)
{
    return guardedNoDepthUnit(kUnit, QString(), [&] {
        // Trims, turns '/' and blanks into '+', then percent-encodes all but '+', ',' and
        // unreserved characters: "Rua A, 10/B" becomes "Rua+A,+10+B".
        auto word = [](const QString& s) {
            QString t = s.trimmed();
            t.replace(QLatin1Char('/'), QLatin1Char('+')).replace(QLatin1Char(' '), QLatin1Char('+'));
            // Each part is one path segment: "?", "#", "/" and the like cannot cut the address.
            return QString::fromLatin1(QUrl::toPercentEncoding(t, "+,"));
        };
        const QString origin = word(Origin), dest = word(Destination);
        QString base = setting("mapas_regional", "https://www.google.com.br");
        while (base.endsWith(QLatin1Char('/'))) base.chop(1);
        // With no destination the origin is shown as a single place; an empty origin still gives a
        // place address ending in "/".
        if (!dest.isEmpty()) return base + QStringLiteral("/maps/dir/") + origin + QLatin1Char('/') + dest;
        return base + QStringLiteral("/maps/place/") + origin;
    });
}

void InternetGoogleMapsRotaNav(const QString& Origin, const QString& Destination)
{
    guardedNoDepthUnit(kUnit, [&] {
        // The text is already encoded, so it is read back strictly instead of being encoded a
        // second time.
        BrowserOpen(QUrl::fromEncoded(InternetGoogleMapsRota(Origin, Destination).toUtf8(), QUrl::StrictMode));
    });
}

QString InternetGoogleMapsLatitudeUrl(double Latitude, double Longitude)
{
    // Locale-free: a point as the decimal separator whatever the regional formats say.
    auto num = [](double v) { return QString::number(v, 'f', QLocale::FloatingPointShortest); };
    QString base = setting("mapas_geral", "https://www.google.com");
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    // Example: -23.5 and -46.625 give "/maps/@-23.5,-46.625,20z".
    return base + QStringLiteral("/maps/@") + num(Latitude) + QLatin1Char(',') + num(Longitude) + QStringLiteral(",20z");
}

void InternetGoogleMapsLatitude(double Latitude, double Longitude)
{
    guardedNoDepthUnit(kUnit, [&] {
        BrowserOpen(QUrl::fromEncoded(InternetGoogleMapsLatitudeUrl(Latitude, Longitude).toUtf8(), QUrl::StrictMode));
    });
}

void InternetFindCep(const QString& CEP, TBVCepEndereco& Endereco)
{
    // Cleared before anything else, so an exception or a miss leaves an empty address.
    Endereco = TBVCepEndereco();
    guardedNoDepthUnit(kUnit, [&] {
        const QString digits = onlyDigits(CEP);
        using Client = int (*)(const QString&, TBVCepEndereco&);
        // Asked in this order; the first client to report an address wins and the rest are not
        // called.
        const Client clients[] = {&cepRepublicaVirtual, &cepViaCep, &cepCorreios};
        if (!digits.isEmpty()) {
            for (Client client : clients) {
                // A fresh address per client, so fields filled by a client that then failed or
                // found nothing never mix into the result.
                TBVCepEndereco found;
                int count = 0;
                try {
                    count = client(digits, found);
                } catch (const std::exception& ex) {
                    // A service that fails or is gone found nothing; the next one is asked.
                    TraceMessage(QString::fromLatin1(kUnit), QString(), QStringLiteral("InternetFindCep"),
                                 QString::fromUtf8(ex.what()));
                    count = 0;
                }
                if (count > 0) {
                    Endereco = found;
                    break;
                }
            }
        }
        // Covers both an empty code and a miss in every service; the warning quotes the code as
        // typed.
        if (Endereco.Municipio.trimmed().isEmpty()) {
            Endereco = TBVCepEndereco();
            DialogWarning(QStringLiteral("O CEP ") + CEP + QStringLiteral(" não foi encontrado em nenhum dos serviços consultados!"));
        }
    });
}

void SetBrowserOpener(TBVBrowserOpener opener)
{
    std::lock_guard lock(gBrowserMutex);
    gBrowser = std::move(opener);
}

void BrowserOpen(const QUrl& url)
{
    // The opener is copied under the lock and called outside it, so an opener that blocks, or that
    // installs another opener, does not hold or deadlock on gBrowserMutex.
    TBVBrowserOpener opener;
    {
        std::lock_guard lock(gBrowserMutex);
        opener = gBrowser;
    }
    if (opener) opener(url);
    else QDesktopServices::openUrl(url);
}
