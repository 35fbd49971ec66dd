#pragma once

#include <QByteArray>
#include <QString>
#include <filesystem>

// Local paths between Qt and std::filesystem, as the system names files: the
// bytes of the name on Linux, UTF-16 on Windows.

std::filesystem::path LocalPath(const QString& path);
QString LocalName(const std::filesystem::path& path);
// The last part of a path as the bytes that go on the wire: unchanged on
// Linux, in the ANSI code page on Windows.
QByteArray NameOf(const std::filesystem::path& path);
// Whether a resolved folder is the root of a file system: the root of the
// tree, or where a volume is mounted.
bool IsVolumeRoot(const std::filesystem::path& real);
