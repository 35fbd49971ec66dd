/*
 * Opens a file for appending relative to the folder a WalkedPath reaches, and refuses a file that
 * the walk rejects.
 */
#include "run/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/FileError.h"
#include "app/PathWalk.h"
#include "common/CommandLine.h"

int OpenForAppending(const QString& path) {
    try {
        const WalkedPath place(path);
        const int fd =
            ::openat(place.folder(), place.name().constData(),
                     O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW,
                     0600);
        if (fd < 0) {
            return -1;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !place.MayWrite(opened)) {
            ::close(fd);
            throw FileError(FileError::Kind::ForeignFile, path);
        }
        return fd;
    } catch (const FileError& e) {
        throw CommandError{e.Report()};
    }
}
