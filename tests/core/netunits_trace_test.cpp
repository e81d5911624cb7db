// The failures of the internet, zip, image and chart units are logged under their own unit names.
#include "libChart.h"
#include "libInternet.h"
#include "libZip.h"
#include "libfiles.h"
#include "libimages.h"
#include "libtrace.h"
#include "testsupport.h"

#include <QFile>
#include <QStandardItemModel>
#include <QTimer>

class NetUnitsTraceTest : public MercatorTest {};

TEST_F(NetUnitsTraceTest, FailuresAreLoggedUnderTheUnitAndRoutine)
{
    TraceBlocked = false;
    InternetDownload(QStringLiteral("http://127.0.0.1:1/x"), rootPath("x.bin"), false);
    TZipManager z;
    z.FileName = rootPath("nada.zip");
    z.OutputPath = rootPath("saida");
    z.zip_start();
    z.zip_extract();
    writeFile(QStringLiteral("ruim.png"), "x");
    ImageReduzir(rootPath("ruim.png"), 10);
    QStandardItemModel model(0, 1);
    model.setHorizontalHeaderLabels({QStringLiteral("A")});
    TBVChart chart;
    QTimer::singleShot(0, [&] { chart.ButtonCloseClick(); });
    chart.CreateBarChart(&model, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("t"));

    const struct { const char* unit; const char* routine; } cases[] = {
        {"libinternet", "DownloadFile"}, {"libzip", "zip_extract"}, {"libimages", "ImageReduzir"},
        {"libchart", "CreateListSource"},
    };
    for (const auto& c : cases) {
        const QString log = FileRead(FileDirLogs() + QStringLiteral("log_%1.txt").arg(QString::fromLatin1(c.unit)));
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.routine))) << c.unit << ": " << log.toStdString();
    }
    TraceBlocked = true;
}
