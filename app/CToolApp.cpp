/*
 * Creates the application with its icon and help key. InitInstance starts the network, runs the
 * launcher as a modal window, and returns 1 when network startup fails and 0 otherwise.
 */
#include "app/CToolApp.h"

#include <QIcon>

#include "app/CLauncherDlg.h"
#include "app/Help.h"
#include "app/Platform.h"
#include "resources/IconSet.h"
#include "resources/ResourceIds.h"
#include "resources/Texts.h"
#include "transfer/NetworkStartup.h"

CToolApp::CToolApp(int& argc, char** argv) : QApplication(argc, argv) {
    setWindowIcon(QIcon(icons::Path(ids::IconApplication)));
    InstallHelpKey(this);
}

// Arguments after the program name are joined with spaces, so a path split at its spaces arrives
// whole.
QString CToolApp::CommandLine() { return arguments().mid(1).join(' '); }

int CToolApp::InitInstance() {
    if (!NetworkStartup()) {
        platform::MessageBox(texts::SocketError);
        return 1;
    }
    CLauncherDlg launcher(CommandLine());
    launcher.DoModal();
    return 0;
}
