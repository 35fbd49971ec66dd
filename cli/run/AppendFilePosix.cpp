#include "run/AppendFile.h"

#include <fcntl.h>

#include "app/FileError.h"
#include "app/FollowLinks.h"
#include "common/CommandLine.h"

namespace {

// The file's own name, its links followed only where no other user could
// have planted them.
QByteArray RealName(const QString& path) {
    try {
        return FollowLinks(path);
    } catch (const FileError& e) {
        throw CommandError{e.Report()};
    }
}

}  // namespace

int OpenForAppending(const QString& path) {
    return ::open(RealName(path).constData(),
                  O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0600);
}
