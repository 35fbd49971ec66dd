/*
 * Gives icons and type names from QFileInfo alone: a drive icon for roots, otherwise the stock
 * folder or file icon.
 */
#include "app/PlainFileIcons.h"

#include <QFileInfo>

PlainFileIcons::PlainFileIcons() { setOptions(DontUseCustomDirectoryIcons); }

QIcon PlainFileIcons::icon(const QFileInfo& info) const {
    if (info.isRoot()) {
        return icon(Drive);
    }
    return icon(info.isDir() ? Folder : File);
}

QString PlainFileIcons::type(const QFileInfo& info) const {
    if (info.isDir()) {
        return QStringLiteral("Folder");
    }
    const QString suffix = info.suffix();
    // "photo.png" gives "PNG File"; no suffix gives "File".
    return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
}
