// File types in the user's half of HKEY_CLASSES_ROOT,
// HKEY_CURRENT_USER\Software\Classes, which needs no administrator rights.

#include <shlobj.h>
#include <windows.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "app/FileTypeRegistration.h"

namespace {

const wchar_t kClasses[] = L"Software\\Classes\\";

// A key below the user's classes, or below another open key; null when it can
// be neither created nor opened. Sets *created when it did not exist before.
HKEY CreateKey(HKEY parent, const QString& name, bool* created = nullptr) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(parent, name.toStdWString().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, &disposition) != ERROR_SUCCESS) {
        return nullptr;
    }
    if (created != nullptr) {
        *created = disposition == REG_CREATED_NEW_KEY;
    }
    return key;
}

HKEY CreateClassKey(const QString& name, bool* created = nullptr) {
    return CreateKey(HKEY_CURRENT_USER, QString::fromWCharArray(kClasses) + name, created);
}

// The key's default value, its terminating zero counted in its length.
void SetDefault(HKEY key, const QString& value) {
    if (key == nullptr) {
        return;
    }
    const std::wstring text = value.toStdWString();
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void Close(HKEY key) {
    if (key != nullptr) {
        RegCloseKey(key);
    }
}

// The folder that holds the executable, a backslash, the application title
// and ".exe".
QString ExecutablePath() {
    const QFileInfo program(QCoreApplication::applicationFilePath());
    return QDir::toNativeSeparators(program.absolutePath()) + '\\' + program.completeBaseName() +
           ".exe";
}

}  // namespace

bool RegisterFileType(const QString& extension, const QString& typeName, int iconPosition,
                      bool force) {
    const QString program = ExecutablePath();
    const QString command = program + " \"%1\"";
    const QString icon = QStringLiteral("%1,%2").arg(program).arg(iconPosition);

    bool created = false;
    const HKEY extensionKey = CreateClassKey(extension, &created);
    if (extensionKey != nullptr && !created && !force) {
        Close(extensionKey);
        return false;
    }
    SetDefault(extensionKey, typeName);
    Close(extensionKey);

    const HKEY typeKey = CreateClassKey(typeName);
    const HKEY shell = typeKey == nullptr ? nullptr : CreateKey(typeKey, "shell");
    const HKEY open = shell == nullptr ? nullptr : CreateKey(shell, "open");
    const HKEY commandKey = open == nullptr ? nullptr : CreateKey(open, "command");
    SetDefault(commandKey, command);
    Close(commandKey);
    Close(open);
    Close(shell);
    const HKEY iconKey = typeKey == nullptr ? nullptr : CreateKey(typeKey, "DefaultIcon");
    SetDefault(iconKey, icon);
    Close(iconKey);
    Close(typeKey);

    if (extensionKey != nullptr && created) {
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    }
    return true;
}
