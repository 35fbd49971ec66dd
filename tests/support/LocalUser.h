#pragma once

#include <pwd.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <functional>

// A second local user, made for one test by useradd and removed after it, for
// files and links that another user plants.
class LocalUser {
public:
    LocalUser() : m_name("vt" + QByteArray::number(::getpid())) {
        QProcess::execute("useradd", {"-M", "-N", "-s", "/usr/sbin/nologin", m_name});
        const passwd* entry = ::getpwnam(m_name.constData());
        m_uid = entry != nullptr ? entry->pw_uid : 0;
        m_gid = entry != nullptr ? entry->pw_gid : 0;
    }
    ~LocalUser() { QProcess::execute("userdel", {m_name}); }
    LocalUser(const LocalUser&) = delete;
    LocalUser& operator=(const LocalUser&) = delete;

    bool made() const { return m_uid != 0; }
    uid_t uid() const { return m_uid; }

    // Answers work's result, run in a child process as this user.
    int Do(const std::function<bool()>& work) const {
        const pid_t child = ::fork();
        if (child == 0) {
            _exit(::setgid(m_gid) == 0 && ::setuid(m_uid) == 0 && work() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    QByteArray m_name;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

// fs.protected_symlinks and fs.protected_regular off while it lives, as on
// many servers and containers, so that the tool's own rules are what a test
// sees; their earlier values come back after.
class KernelProtectionsOff {
public:
    KernelProtectionsOff() {
        for (Setting& setting : m_settings) {
            QFile file(setting.path);
            if (file.open(QIODevice::ReadOnly)) {
                setting.earlier = file.readAll().trimmed();
            }
            Write(setting.path, "0");
        }
    }
    ~KernelProtectionsOff() {
        for (const Setting& setting : m_settings) {
            if (!setting.earlier.isEmpty()) {
                Write(setting.path, setting.earlier);
            }
        }
    }
    KernelProtectionsOff(const KernelProtectionsOff&) = delete;
    KernelProtectionsOff& operator=(const KernelProtectionsOff&) = delete;

private:
    struct Setting {
        const char* path;
        QByteArray earlier;
    };
    static void Write(const char* path, const QByteArray& value) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(value + '\n');
        }
    }
    Setting m_settings[2] = {{"/proc/sys/fs/protected_symlinks", {}},
                             {"/proc/sys/fs/protected_regular", {}}};
};
