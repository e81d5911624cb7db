// The core progress reporter: recording by default, replaceable by the shell's window.
#include "libProgress.h"
#include "testsupport.h"

#include <thread>

class ProgressTest : public MercatorTest {
protected:
    void TearDown() override
    {
        SetProgressFactory(nullptr);
        ProgressLogClear();
        MercatorTest::TearDown();
    }
};

TEST_F(ProgressTest, RecordingReporterAndInstalledFactory)
{
    // The default reporter appends one line per call to a shared log, so the log is cleared first.
    ProgressLogClear();
    auto p = CreateProgress();
    p->StartProgress(QStringLiteral("Copiando base de dados"), true, 10);
    p->StatusProgress(QStringLiteral("Copiando registro 3"), 3);
    EXPECT_EQ(p->GetAtualPosition(), 3);
    p->FinishProgress();
    EXPECT_EQ(ProgressLog(), (QStringList{QStringLiteral("START Copiando base de dados 10"),
                                          QStringLiteral("STATUS Copiando registro 3 3"), QStringLiteral("FINISH")}));
    auto noBar = CreateProgress();
    // With the bar turned off, status updates leave the position at 0.
    noBar->StartProgress(QStringLiteral("x"), false, 10);
    noBar->StatusProgress(QStringLiteral("y"), 5);
    EXPECT_EQ(noBar->GetAtualPosition(), 0);

    int made = 0;
    // The installed factory replaces the default inside CreateProgress on this thread; made counts
    // its calls.
    SetProgressFactory([&made] {
        ++made;
        return std::unique_ptr<TBVProgress>(new TBVRecordingProgress);
    });
    CreateProgress();
    EXPECT_EQ(made, 1);
    // Another thread never gets the installed (windowed) reporter.
    std::thread t([] { CreateProgress(); });
    t.join();
    EXPECT_EQ(made, 1);
}
