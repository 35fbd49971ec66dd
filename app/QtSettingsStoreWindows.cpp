#include <windows.h>

#include "app/QtSettingsStore.h"

namespace {

const wchar_t kStore[] = L"Software\\QtProject";

}  // namespace

bool QtSettingsStoreExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kStore, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

void RemoveQtSettingsStore() {
    // RegDeleteKeyW leaves a key that still has keys below it.
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\QtProject\\OrganizationDefaults");
    RegDeleteKeyW(HKEY_CURRENT_USER, kStore);
}
