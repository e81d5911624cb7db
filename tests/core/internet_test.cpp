/*
 * Exercises the internet unit against a local HTTP server started in SetUp: downloads, text
 * fetches, pings, the cached online check, map addresses and the CEP lookup chain. The fixture
 * sends browser opening into opened_ and writes settings into internet.ini, so tests can read the
 * opened URLs and point service addresses at the server. Some tests swap the clock or the ping
 * function, so TearDown must clear those hooks and the online cache before later tests run.
 * CepTest builds on this fixture by pointing the three lookup settings at the same server and
 * telling the services apart by request path.
 */
#include "libInternet.h"
#include "libfiles.h"
#include "libformat.h"
#include "libinifile.h"
#include "localpeers.h"
#include "progressrecorder.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

class InternetTest : public MercatorTest {
protected:
    void SetUp() override
    {
        MercatorTest::SetUp();
        // ASSERT aborts the test if the server cannot listen, since the routed tests build their
        // URLs from BaseUrl.
        ASSERT_TRUE(http_.Start());
        // Records each requested URL in encoded form instead of launching a browser; MapAddresses
        // compares these exact strings.
        SetBrowserOpener([this](const QUrl& u) { opened_ << QString::fromUtf8(u.toEncoded()); });
    }
    void TearDown() override
    {
        // Hooks are cleared before the base TearDown so a fake opener, clock or ping from one test
        // does not reach the next; InternetOnLineReset also drops the cached online answer.
        SetBrowserOpener(nullptr);
        InternetSetClock(nullptr);
        InternetSetOnlinePing(nullptr);
        InternetOnLineReset();
        MercatorTest::TearDown();
    }
    void setting(const QString& key, const QString& value)
    {
        // Writes into section internet of internet.ini, where the tests place service addresses,
        // map bases and the ping host.
        IniSaveString(QStringLiteral("internet.ini"), QStringLiteral("internet"), key, value);
    }
    TLocalHttpServer http_;
    QStringList opened_;
};

TEST_F(InternetTest, DownloadFileSuccessAndFailure)
{
    http_.Route("GET /arq.bin", 200, QByteArray(5000, 'x'));
    const QString target = rootPath("Temp/arq.bin");
    QDir().mkpath(rootPath("Temp"));
    // Temp is created just above; the file must hold exactly the 5000-byte body.
    EXPECT_TRUE(InternetDownload(http_.BaseUrl() + "/arq.bin", target, true));
    EXPECT_EQ(readFile("Temp/arq.bin"), QByteArray(5000, 'x'));
    // A redirect is followed.
    http_.Route("GET /velho", 302, "", QJsonObject{{"Location", "/arq.bin"}});
    EXPECT_TRUE(InternetDownload(http_.BaseUrl() + "/velho", rootPath("Temp/redir.bin"), false));
    EXPECT_EQ(readFile("Temp/redir.bin"), QByteArray(5000, 'x'));
    QFile::remove(rootPath("Temp/redir.bin"));

    // 404: false, no partial file; an older file of that name stays as it was.
    EXPECT_FALSE(InternetDownload(http_.BaseUrl() + "/nada.bin", rootPath("Temp/nada.bin"), false));
    EXPECT_FALSE(QFile::exists(rootPath("Temp/nada.bin")));
    EXPECT_FALSE(InternetDownload(http_.BaseUrl() + "/nada.bin", target, false));
    EXPECT_EQ(readFile("Temp/arq.bin"), QByteArray(5000, 'x'));
    // Listing hidden files too checks that no temporary download file is left in Temp beside
    // arq.bin.
    EXPECT_EQ(QDir(rootPath("Temp")).entryList(QDir::Files | QDir::Hidden), QStringList{"arq.bin"});
    // The failure is reported through a dialog whose text starts with the error-details heading
    // and carries the HTTP status.
    EXPECT_TRUE(dialogs_->LastText().startsWith(QStringLiteral("Detalhes do Erro")));
    EXPECT_TRUE(dialogs_->LastText().contains(QStringLiteral("404")));
}

TEST_F(InternetTest, DownloaderReportsProgress)
{
    // The large body lets the test require at least three events: start, one or more status
    // updates, then finish.
    http_.Route("GET /grande", 200, QByteArray(200000, 'y'));
    TProgressRecorder rec;
    TDownloader d;
    d.ShowProgress = true;
    EXPECT_TRUE(d.DownloadFile(http_.BaseUrl() + "/grande", rootPath("grande")));
    EXPECT_EQ(d.Downloaded, 200000);
    const QStringList& ev = rec.log->events;
    ASSERT_GE(ev.size(), 3);
    EXPECT_EQ(ev.first(), QStringLiteral("start:Iniciando download:0:0"));
    EXPECT_TRUE(ev[1].startsWith(QStringLiteral("status:Baixado: ")));
    // The second-to-last event is the final status, carrying the full size as formatted by
    // FileSizeToText.
    EXPECT_EQ(ev[ev.size() - 2], QStringLiteral("status:Baixado: ") + FileSizeToText(200000) + QStringLiteral(":0"));
    EXPECT_EQ(ev.last(), QStringLiteral("finish"));
    // The recorder's open count is back to zero once the reporter has finished.
    EXPECT_EQ(rec.log->open, 0);
}

TEST_F(InternetTest, TextFromUrlAndEncoding)
{
    http_.Route("GET /vazio", 200, QByteArray());
    http_.Route("GET /texto", 200, QStringLiteral("Olá").toUtf8());
    QString text;
    // An empty body counts as failure even with status 200.
    EXPECT_FALSE(InternetTextFromUrl(http_.BaseUrl() + "/vazio", text, false));
    EXPECT_TRUE(InternetTextFromUrl(http_.BaseUrl() + "/texto", text, false));
    EXPECT_EQ(text, QStringLiteral("Olá"));

    // A typed address with blanks and accents reaches the server as one encoded path.
    http_.Route("GET /cidade/S%C3%A3o%20Paulo", 200, "ok");
    EXPECT_TRUE(InternetTextFromUrl(http_.BaseUrl() + QStringLiteral("/cidade/São Paulo"), text, false));
    EXPECT_EQ(text, QStringLiteral("ok"));
    // Requests() keeps the method and raw path, so this shows the space and ã were percent-encoded
    // as UTF-8 (ã → %C3%A3, space → %20).
    EXPECT_EQ(http_.Requests().last(), QStringLiteral("GET /cidade/S%C3%A3o%20Paulo"));
}

TEST_F(InternetTest, TextFromUrlOfflineQuestion)
{
    // A ping result of -1 makes the online check report offline, which leads to the confirmation
    // question when the last argument is true.
    InternetSetOnlinePing([](const QString&, int) { return -1; });
    http_.Route("GET /texto", 200, "abc");
    QString text;
    // The queued answer is consumed by the next question; false aborts before any request reaches
    // the server.
    dialogs_->Queue(false);
    EXPECT_FALSE(InternetTextFromUrl(http_.BaseUrl() + "/texto", text, true));
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("O sistema não detectou conexão com a internet, deseja continuar o processo mesmo assim?"));
    EXPECT_TRUE(http_.Requests().isEmpty());
    dialogs_->Queue(true);
    EXPECT_TRUE(InternetTextFromUrl(http_.BaseUrl() + "/texto", text, true));
    EXPECT_EQ(text, QStringLiteral("abc"));
}

TEST_F(InternetTest, PingLoopbackAndUnknownHost)
{
    // Success gives a non-negative result; loopback must answer within the 2000 timeout.
    EXPECT_GE(InternetPing(QStringLiteral("127.0.0.1"), 2000), 0);
    EXPECT_EQ(InternetPing(QStringLiteral("nao.existe.invalid"), 1000), -1);
    // A host text beginning with a dash is refused with -1 as well.
    EXPECT_EQ(InternetPing(QStringLiteral("-f"), 1000), -1);
}

TEST_F(InternetTest, OnLineCache)
{
    // TDateTime counts days, so 5.0 / 86400 below advances the clock by five seconds.
    TDateTime now = 46000.5;
    int pings = 0;
    InternetSetClock([&] { return now; });
    // The fake ping counts calls and checks that the host comes from the ping_host setting and the
    // timeout is 2000.
    InternetSetOnlinePing([&](const QString& host, int timeout) {
        ++pings;
        EXPECT_EQ(host, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(timeout, 2000);
        return 0;
    });
    setting("ping_host", "127.0.0.1");
    // Clears any cached result so the next call has to ping.
    InternetOnLineReset();
    EXPECT_TRUE(InternetOnLine());   // the first call pings at once
    EXPECT_EQ(pings, 1);
    now += 5.0 / 86400;
    EXPECT_TRUE(InternetOnLine());
    EXPECT_EQ(pings, 1);
    now += 5.0 / 86400;               // 10 s after the check: still the cache
    EXPECT_TRUE(InternetOnLine());
    EXPECT_EQ(pings, 1);
    now += 1.0 / 86400;               // 11 s
    // At 5 + 5 + 1 = 11 seconds the cached answer has expired, so a second ping is made.
    EXPECT_TRUE(InternetOnLine());
    EXPECT_EQ(pings, 2);

    // The real ping against loopback.
    InternetSetOnlinePing(nullptr);
    // Twenty more seconds expire the cache again, so this call goes through the real ping to
    // 127.0.0.1.
    now += 20.0 / 86400;
    EXPECT_TRUE(InternetOnLine());
}

TEST_F(InternetTest, MapAddresses)
{
    // The regional base is used for place and route addresses, the general one for coordinates.
    setting("mapas_regional", "https://mapas.exemplo");
    setting("mapas_geral", "https://geral.exemplo");
    // Outer blanks are trimmed, inner blanks become '+', and '/' also becomes '+' so it cannot
    // split the path.
    EXPECT_EQ(InternetGoogleMapsRota(QStringLiteral(" Rua A, 10/12 Centro "), QString()),
              QStringLiteral("https://mapas.exemplo/maps/place/Rua+A,+10+12+Centro"));
    // Two addresses give a dir route; ?, = and # are percent-encoded so they cannot end the path,
    // and ç becomes %C3%A7.
    EXPECT_EQ(InternetGoogleMapsRota(QStringLiteral("Rua A"), QStringLiteral("Praça B?x=1#y")),
              QStringLiteral("https://mapas.exemplo/maps/dir/Rua+A/Pra%C3%A7a+B%3Fx%3D1%23y"));
    // The Nav variant opens the route through the installed opener instead of returning it.
    InternetGoogleMapsRotaNav(QStringLiteral("Rua A"), QStringLiteral("Rua B"));
    ASSERT_EQ(opened_.size(), 1);
    EXPECT_EQ(opened_[0], QStringLiteral("https://mapas.exemplo/maps/dir/Rua+A/Rua+B"));

    // Under both separator settings the coordinates use '.' for decimals and ',' between them, so
    // the URL does not follow the number format.
    for (QChar sep : {QLatin1Char(','), QLatin1Char('.')}) {
        FormatSettings().DecimalSeparator = sep;
        FormatSettings().ThousandSeparator = sep == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
        opened_.clear();
        InternetGoogleMapsLatitude(-23.5, -46.25);
        ASSERT_EQ(opened_.size(), 1);
        EXPECT_EQ(opened_[0], QStringLiteral("https://geral.exemplo/maps/@-23.5,-46.25,20z"));
    }
    // None of the map calls shows a dialog.
    EXPECT_TRUE(dialogs_->Requests().isEmpty());
}

class CepTest : public InternetTest {
protected:
    void SetUp() override
    {
        InternetTest::SetUp();
        // All three services on the local stand-in, under their own paths.
        setting("cep_republicavirtual", http_.BaseUrl());
        // All three services share one server base; the route paths below decide which service
        // answers.
        setting("cep_viacep", http_.BaseUrl());
        setting("cep_correios", http_.BaseUrl());
    }
};

TEST_F(CepTest, FirstServiceFailsSecondAnswers)
{
    // The first service fails with 500, so the lookup moves on to the second.
    http_.Route("GET /web_cep.php", 500, "erro");
    http_.Route("GET /ws/01001000/json/", 200,
                QStringLiteral(R"({"cep": "01001-000", "logradouro": "Rua Vergueiro", "complemento": "lado ímpar",
                   "bairro": "Sé", "localidade": "São Paulo", "uf": "SP", "ibge": "3550308"})").toUtf8());
    TBVCepEndereco e;
    InternetFindCep(QStringLiteral("01001000"), e);
    EXPECT_EQ(e.Municipio, QStringLiteral("São Paulo"));
    EXPECT_EQ(e.UF, QStringLiteral("SP"));
    EXPECT_EQ(e.Bairro, QStringLiteral("Sé"));
    EXPECT_EQ(e.CEP, QStringLiteral("01001-000"));
    EXPECT_EQ(e.Complemento, QStringLiteral("lado ímpar"));
    // The second service sends the street as one text; its leading word is split off as the
    // upper-case type, leaving Vergueiro.
    EXPECT_EQ(e.TipoDoLogradouro, QStringLiteral("RUA"));
    EXPECT_EQ(e.Logradouro, QStringLiteral("Vergueiro"));
    EXPECT_TRUE(dialogs_->Requests().isEmpty());
    const QStringList req = http_.Requests();
    // Two requests only: the third service is not consulted once the second answers.
    ASSERT_EQ(req.size(), 2);
    // The first service receives the digits in the query string and is asked for JSON.
    EXPECT_EQ(req[0], QStringLiteral("GET /web_cep.php?cep=01001000&formato=json"));
}

TEST_F(CepTest, FirstServiceAnswersWithStreetType)
{
    http_.Route("GET /web_cep.php", 200,
                QStringLiteral(R"({"resultado":"1","resultado_txt":"sucesso - cep completo","uf":"RJ","cidade":"Rio de Janeiro",
                   "bairro":"Centro","tipo_logradouro":"Avenida","logradouro":"Rio Branco"})").toLatin1());
    TBVCepEndereco e;
    // The code is passed with a hyphen here; tipo_logradouro is copied as sent, not upper-cased.
    InternetFindCep(QStringLiteral("20090-003"), e);
    EXPECT_EQ(e.TipoDoLogradouro, QStringLiteral("Avenida"));
    EXPECT_EQ(e.Logradouro, QStringLiteral("Rio Branco"));
    EXPECT_EQ(e.Municipio, QStringLiteral("Rio de Janeiro"));
    // A successful first service ends the chain after one request.
    EXPECT_EQ(http_.Requests().size(), 1);
}

TEST_F(CepTest, ThirdServiceSoapAnswer)
{
    // resultado 0 from the first and erro true from the second both count as not found, so the
    // SOAP POST to the third service is made.
    http_.Route("GET /web_cep.php", 200, R"({"resultado":"0"})");
    http_.Route("GET /ws/70040010/json/", 200, R"({"erro": true})");
    http_.Route("POST /SigepMasterJPA/AtendeClienteService/AtendeCliente", 200,
                QStringLiteral(R"(<?xml version="1.0"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">
<soap:Body><ns2:consultaCEPResponse xmlns:ns2="http://cliente.bean.master.sigep.bsb.correios.com.br/"><return>
<bairro>Asa Norte</bairro><cep>70040010</cep><cidade>Brasília</cidade><complemento2></complemento2>
<end>Rodovia DF-001</end><uf>DF</uf></return></ns2:consultaCEPResponse></soap:Body></soap:Envelope>)").toUtf8());
    TBVCepEndereco e;
    InternetFindCep(QStringLiteral("70040010"), e);
    EXPECT_EQ(e.Municipio, QStringLiteral("Brasília"));
    EXPECT_EQ(e.Bairro, QStringLiteral("Asa Norte"));
    EXPECT_EQ(e.UF, QStringLiteral("DF"));
    // The end field of the SOAP answer is split the same way: type RODOVIA, name DF-001.
    EXPECT_EQ(e.TipoDoLogradouro, QStringLiteral("RODOVIA"));
    EXPECT_EQ(e.Logradouro, QStringLiteral("DF-001"));
    EXPECT_TRUE(dialogs_->Requests().isEmpty());
}

TEST_F(CepTest, UnknownCodeWarnsAndLeavesFieldsEmpty)
{
    http_.Route("GET /web_cep.php", 200, R"({"resultado":"0","resultado_txt":"erro"})");
    // erro given as the string "true" is treated as not found too.
    http_.Route("GET /ws/00000000/json/", 200, R"({"erro": "true"})");
    TBVCepEndereco e;
    // A value set before the call must be cleared when nothing is found.
    e.Bairro = QStringLiteral("antigo");
    InternetFindCep(QStringLiteral("00000000"), e);
    EXPECT_TRUE(e.Bairro.isEmpty() && e.Municipio.isEmpty() && e.CEP.isEmpty());
    ASSERT_EQ(dialogs_->Requests().size(), 1);
    EXPECT_EQ(dialogs_->LastText(), QStringLiteral("O CEP 00000000 não foi encontrado em nenhum dos serviços consultados!"));
    // A single warning naming the code covers the whole failed chain.
    EXPECT_EQ(dialogs_->Requests()[0].kind, TDialogKind::Warning);
}

TEST_F(CepTest, UnreachableServicesFindNothing)
{
    // Nothing is expected to listen on port 1, so every service fails to connect.
    setting("cep_republicavirtual", "http://127.0.0.1:1");
    setting("cep_viacep", "http://127.0.0.1:1");
    setting("cep_correios", "http://127.0.0.1:1");
    TBVCepEndereco e;
    InternetFindCep(QStringLiteral("01001000"), e);
    EXPECT_TRUE(e.Municipio.isEmpty());
    // Connection failures add no dialogs of their own; the only text is the final not-found
    // warning.
    EXPECT_EQ(dialogs_->Texts(), QStringList{QStringLiteral("O CEP 01001000 não foi encontrado em nenhum dos serviços consultados!")});
}

TEST_F(InternetTest, FileSha256OfDownloadedFile)
{
    http_.Route("GET /pacote.zip", 200, "abc");
    ASSERT_TRUE(InternetDownload(http_.BaseUrl() + "/pacote.zip", rootPath("pacote.zip"), false));
    // Lower-case hex SHA-256 digest of the three-byte body abc.
    EXPECT_EQ(FileSha256(rootPath("pacote.zip")), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // A missing file yields an empty string rather than an error.
    EXPECT_EQ(FileSha256(rootPath("nao.zip")), QString());
}
