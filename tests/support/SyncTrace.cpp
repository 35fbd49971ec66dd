// Loaded with LD_PRELOAD: writes a line to the file $SYNC_TRACE for every
// fsync ("fsync INODE") and renameat ("rename INODE", the inode of the file
// that takes the new name), so that a test sees their order.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

void Trace(const char* call, ino_t inode) {
    const char* path = std::getenv("SYNC_TRACE");
    if (path == nullptr) {
        return;
    }
    char line[64];
    const int size =
        std::snprintf(line, sizeof line, "%s %llu\n", call, static_cast<unsigned long long>(inode));
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        (void)!::write(fd, line, static_cast<size_t>(size));
        ::close(fd);
    }
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        Trace("fsync", info.st_ino);
    }
    return real(fd);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    static const auto real = reinterpret_cast<int (*)(int, const char*, int, const char*)>(
        dlsym(RTLD_NEXT, "renameat"));
    struct stat info {};
    if (::fstatat(fromFolder, from, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        Trace("rename", info.st_ino);
    }
    return real(fromFolder, from, toFolder, to);
}
