#include "common/TestRun.h"

#include "platform/shell/ProgramLocale.h"

#include <QApplication>
#include <gtest/gtest.h>

int runTests(int& argc, char** argv)
{
    // Tests never need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Windows are tested in the locale the program sets at start-up, whatever the machine's.
    ProgramLocale::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
