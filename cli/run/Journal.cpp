/*
 * Appends compact JSON lines to one descriptor that stays open from construction to destruction,
 * each line in a single write; construction throws CommandError for a path that cannot be opened
 * or is not a regular file.
 */
#include "run/Journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QJsonDocument>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/CommandLine.h"
#include "run/AppendFile.h"

Journal::Journal(const QString& path)
    : m_path(path),
      m_fd(OpenForAppending(path)) {
    if (m_fd < 0) {
        throw CommandError{"cannot open the journal " + path + ": " + std::strerror(errno)};
    }
    struct stat status;
    if (::fstat(m_fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(m_fd);
        throw CommandError{"the journal " + path + " is not a regular file"};
    }
}

Journal::~Journal() { ::close(m_fd); }

void Journal::Append(const QJsonObject& entry) {
    const QByteArray line = QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n';
    ssize_t written;
    do {
        written = ::write(m_fd, line.constData(), static_cast<size_t>(line.size()));
    } while (written < 0 && errno == EINTR);
    // Only the call that turns m_failed from false to true prints, so one message stands for every
    // line lost after it.
    if (written != line.size() && !m_failed.exchange(true)) {
        PrintError("the journal " + m_path + " could not take every line: " +
                   (written < 0 ? std::strerror(errno) : "the disk is full"));
    }
}
