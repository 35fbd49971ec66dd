/*
 * Finds the running program's file through GetModuleFileNameW.
 */
#include "common/Executable.h"

#include <windows.h>

#include <QString>

QByteArray ExecutablePath() {
    wchar_t path[MAX_PATH * 4] = {};
    const DWORD size = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
    // Converted to the local 8-bit encoding; if the call fails, the bare file name is used
    // instead.
    return size > 0 ? QString::fromWCharArray(path, static_cast<int>(size)).toLocal8Bit()
                    : QByteArray("varnelctl.exe");
}
