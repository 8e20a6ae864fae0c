#include <QCoreApplication>

#include <gtest/gtest.h>

// Every test runs with an application object, so posted messages, timers and sockets work.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
