// The failures of the internet, zip and image units are logged under their own unit names.
#include "libInternet.h"
#include "libZip.h"
#include "libfiles.h"
#include "libimages.h"
#include "libtrace.h"
#include "testsupport.h"

#include <QFile>

class NetUnitsTraceTest : public MercatorTest {};

TEST_F(NetUnitsTraceTest, FailuresAreLoggedUnderTheUnitAndRoutine)
{
    // Enables tracing for this test; it is set back to true at the end so later tests keep logging
    // blocked.
    TraceBlocked = false;
    InternetDownload(QStringLiteral("http://127.0.0.1:1/x"), rootPath("x.bin"), false);
    TZipManager z;
    z.FileName = rootPath("nada.zip");
    z.OutputPath = rootPath("saida");
    z.zip_start();
    z.zip_extract();
    writeFile(QStringLiteral("ruim.png"), "x");
    ImageReduzir(rootPath("ruim.png"), 10);

    // Each unit writes to log_<unit>.txt under FileDirLogs, and the name of the failing routine
    // must appear in that file.
    const struct { const char* unit; const char* routine; } cases[] = {
        {"libinternet", "DownloadFile"}, {"libzip", "zip_extract"}, {"libimages", "ImageReduzir"},
    };
    for (const auto& c : cases) {
        const QString log = FileRead(FileDirLogs() + QStringLiteral("log_%1.txt").arg(QString::fromLatin1(c.unit)));
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.routine))) << c.unit << ": " << log.toStdString();
    }
    TraceBlocked = true;
}
