// The test programs' main: an application object for every test.
#ifdef TAVL_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <gtest/gtest.h>

// Every test runs with an application object, so posted messages, timers and sockets work.
int main(int argc, char** argv) {
#ifdef TAVL_TEST_WIDGETS
    // Windows are real but never need a display (also while CTest lists the tests).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
