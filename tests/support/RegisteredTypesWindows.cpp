/*
 * Looks for the program's registration under four per-user class keys of HKEY_CURRENT_USER. Any
 * one of them opening for reading counts as registered, and forgetting deletes each key's whole
 * tree.
 */
#include "support/RegisteredTypes.h"

#include <windows.h>

namespace {

const wchar_t* const kKeys[] = {L"Software\\Classes\\.cpe", L"Software\\Classes\\.vgl",
                                L"Software\\Classes\\CPE.AddressBook",
                                L"Software\\Classes\\CPE.VarnelProList"};

}  // namespace

bool Registered() {
    for (const wchar_t* key : kKeys) {
        HKEY opened = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &opened) == ERROR_SUCCESS) {
            RegCloseKey(opened);
            return true;
        }
    }
    return false;
}

void ForgetRegistration() {
    for (const wchar_t* key : kKeys) {
        RegDeleteTreeW(HKEY_CURRENT_USER, key);
    }
}
