#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "app/Help.h"
#include "app/Platform.h"
#include "transfer/NetworkStartup.h"

int main(int argc, char** argv) {
    // offscreen, or where Qt has none (the Windows build) its own windows; a
    // platform given with its options (such as a screen of a given size) stays.
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(VARNEL_TEST_PLATFORM ":")) {
        qputenv("QT_QPA_PLATFORM", VARNEL_TEST_PLATFORM);
    }
    // The desktop's stores of file types belong to this run, never to the user;
    // a test that runs this program again hands its own down.
    QTemporaryDir desktop;
    const QString stores = qEnvironmentVariable("VARNEL_TEST_DESKTOP", desktop.path());
    qputenv("XDG_DATA_HOME", (stores + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (stores + "/config").toLocal8Bit());
    QApplication app(argc, argv);
    InstallHelpKey(&app);
    NetworkStartup();
    platform::testing::Enable();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
