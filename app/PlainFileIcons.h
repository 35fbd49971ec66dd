#pragma once

#include <QFileIconProvider>

// Icons and type names for the file dialogs taken from a file's name and kind
// alone: no file is opened to guess its type, so a device or a kernel file
// listed in a dialog cannot block it.
class PlainFileIcons : public QFileIconProvider {
public:
    PlainFileIcons();
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};
