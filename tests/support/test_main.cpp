// Test entry point: a QApplication on the offscreen platform, Brazilian formats whatever the
// system locale, then GoogleTest.
#include "libApplication.h"
#include "libformat.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TBVApplication app(argc, argv);
    FormatSetBrazilian();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
