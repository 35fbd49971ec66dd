/*
 * Finds the running program through the /proc/self/exe link.
 */
#include "common/Executable.h"

#include <unistd.h>

QByteArray ExecutablePath() {
    QByteArray path(4096, '\0');
    const ssize_t size = readlink("/proc/self/exe", path.data(), path.size());
    // readlink does not end the path with a zero byte, so only size bytes are kept; a failure
    // gives the bare name.
    return size > 0 ? path.left(size) : QByteArray("varnelctl");
}
