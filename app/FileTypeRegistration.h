#pragma once

#include <QString>

// Associates a file extension with this program for the current user, so that
// opening such a file starts the program with the file's path as its argument
// and the desktop shows the type's icon (by its position in the icon set).
// Answers false, writing nothing, when the extension was registered before and
// force is not set. The desktop is told only when the extension is registered
// for the first time. Failures to write are not reported.
// - Linux: the freedesktop stores below $XDG_DATA_HOME and $XDG_CONFIG_HOME: a
//   shared-mime-info package naming the file type, an application entry whose
//   command opens the file, the type's icon and the default application.
// - Windows: the keys of HKEY_CLASSES_ROOT, written in the user's half of it,
//   HKEY_CURRENT_USER\Software\Classes.
bool RegisterFileType(const QString& extension, const QString& typeName, int iconPosition,
                      bool force);

// The parts of a Linux registration, for tests.
namespace registration {
QString MimeType(const QString& typeName);
QString DesktopEntryName(const QString& typeName);
// The program as the desktop entry's Exec key holds it: quoted, escaped, and
// followed by the file argument.
QString ExecLine(const QString& program);
}  // namespace registration
