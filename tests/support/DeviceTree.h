#pragma once

#include <QDir>
#include <QDirIterator>
#include <QString>
#include <map>
#include <set>

#include "support/SimDevices.h"
#include "support/TestFiles.h"

// Every folder and file below a device's root, with the files' content.
inline std::map<QString, QByteArray> Tree(const SimDevices& devices, const QString& address) {
    const QDir root(devices.Path(address, ""));
    std::map<QString, QByteArray> tree;
    QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree[root.relativeFilePath(path)] = it.fileInfo().isDir() ? "<folder>" : ReadFile(path);
    }
    return tree;
}

// Whether a device received a command that changes what it holds.
inline bool Changed(const SimDevices& devices, const QString& address) {
    static const std::set<QByteArray> changing{"STOR", "STOU", "APPE", "DELE", "RNFR",
                                               "RNTO", "MKD",  "RMD",  "SITE"};
    for (const QByteArray& command : devices.Commands(address)) {
        if (changing.count(command)) {
            return true;
        }
    }
    return false;
}
