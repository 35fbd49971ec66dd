#include <gtest/gtest.h>
#include <windows.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "app/FileTypeRegistration.h"

// File types in HKEY_CURRENT_USER\Software\Classes, read back through the
// registry as the shell reads them. Each test uses an extension and a type of
// its own, removed before and after.
namespace {

const QString kClasses = QStringLiteral("Software\\Classes\\");

QString DefaultValue(const QString& key) {
    wchar_t value[1024] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, (kClasses + key).toStdWString().c_str(), nullptr,
                     RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
        return QStringLiteral("(none)");
    }
    return QString::fromWCharArray(value);
}

void Remove(const QString& key) {
    RegDeleteTreeW(HKEY_CURRENT_USER, (kClasses + key).toStdWString().c_str());
}

void SetDefault(const QString& key, const QString& value) {
    const std::wstring text = value.toStdWString();
    RegSetKeyValueW(HKEY_CURRENT_USER, (kClasses + key).toStdWString().c_str(), nullptr, REG_SZ,
                    text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

class Registry : public ::testing::Test {
protected:
    void SetUp() override { TearDown(); }
    void TearDown() override {
        Remove(".vtest");
        Remove("Varnel.TestType");
        Remove("Other.Type");
    }
    // The folder of the executable, a backslash, its title and ".exe".
    const QString program =
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + "\\core_tests.exe";
};

TEST_F(Registry, WritesTheExtensionTheOpenCommandAndTheIcon) {
    EXPECT_TRUE(RegisterFileType(".vtest", "Varnel.TestType", 3, false));
    EXPECT_EQ(DefaultValue(".vtest"), "Varnel.TestType");
    // The program's path stays unquoted, followed by a blank and "%1" in quotes.
    EXPECT_EQ(DefaultValue("Varnel.TestType\\shell\\open\\command"), program + " \"%1\"");
    EXPECT_EQ(DefaultValue("Varnel.TestType\\DefaultIcon"), program + ",3");
}

TEST_F(Registry, LeavesARegisteredExtensionAloneUnlessForced) {
    SetDefault(".vtest", "Other.Type");
    EXPECT_FALSE(RegisterFileType(".vtest", "Varnel.TestType", 1, false));
    EXPECT_EQ(DefaultValue(".vtest"), "Other.Type");
    EXPECT_EQ(DefaultValue("Varnel.TestType\\DefaultIcon"), "(none)");

    // Forced, as the launcher always registers: the extension is taken over,
    // and writing again gives the same values.
    EXPECT_TRUE(RegisterFileType(".vtest", "Varnel.TestType", 1, true));
    EXPECT_TRUE(RegisterFileType(".vtest", "Varnel.TestType", 1, true));
    EXPECT_EQ(DefaultValue(".vtest"), "Varnel.TestType");
    EXPECT_EQ(DefaultValue("Varnel.TestType\\DefaultIcon"), program + ",1");
}
}  // namespace
