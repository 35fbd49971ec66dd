#include <gtest/gtest.h>

#include <QCoreApplication>

#include "transfer/NetworkStartup.h"

// The registration needs the program's own path, which only an application
// object knows; the probe needs Winsock started, as the programs start it.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    NetworkStartup();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
