#include "app/FileTypeRegistration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "app/FileError.h"
#include "app/FileIo.h"
#include "resources/IconSet.h"
#include "resources/Texts.h"

namespace {

// The files written are named the same whatever the executable is called, so
// a renamed program rewrites its entries instead of adding others beside them.
const QString kFileStem = QStringLiteral("varnel");

// Above the default 50, so that the type takes over an extension that another
// package claims with a glob of its own.
constexpr int kGlobWeight = 100;

}  // namespace

namespace registration {

QString MimeType(const QString& typeName) {
    return "application/x-" + typeName.toLower().replace('.', '-');
}

QString DesktopEntryName(const QString& typeName) {
    return kFileStem + "-" + typeName.toLower().replace('.', '-') + ".desktop";
}

QString ExecLine(const QString& program) {
    // Inside double quotes the Exec key wants `"`, `` ` ``, `$` and `\` escaped;
    // the string rules of the file then double every backslash, and a literal
    // percent sign is written twice.
    QString quoted;
    for (const QChar c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted.replace("\\", "\\\\").replace("%", "%%");
    return "\"" + quoted + "\" %f";
}

}  // namespace registration

namespace {

using namespace registration;

QString Home(const char* variable, const QString& fallback) {
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QDir::homePath() + "/" + fallback : value;
}

// A file that already holds the content is left alone: every start registers
// again, and rewriting (and syncing) unchanged files would slow each start.
void Store(const QString& path, const QByteArray& content) {
    QFile current(path);
    if (current.size() == content.size() && current.open(QIODevice::ReadOnly) &&
        current.readAll() == content) {
        return;
    }
    QDir().mkpath(QFileInfo(path).path());
    try {
        WriteFileAtomically(path, content);
    } catch (const FileError&) {
        // The association is a convenience; the program works without it.
    }
}

QString IconName(const QString& typeName) { return QString(MimeType(typeName)).replace('/', '-'); }

QByteArray MimePackage(const QString& extension, const QString& typeName) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"%1\">\n"
               "    <comment>%2</comment>\n"
               "    <icon name=\"%3\"/>\n"
               "    <glob pattern=\"*%4\" weight=\"%5\"/>\n"
               "  </mime-type>\n"
               "</mime-info>\n")
        .arg(MimeType(typeName), typeName.toHtmlEscaped(), IconName(typeName),
             extension.toHtmlEscaped(), QString::number(kGlobWeight))
        .toUtf8();
}

QByteArray DesktopEntry(const QString& typeName) {
    // The executable file itself, also when it was started through a link.
    const QString program = QCoreApplication::applicationFilePath();
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=%1\n"
               "Comment=%2\n"
               "Exec=%3\n"
               "Icon=%4\n"
               "MimeType=%5;\n"
               "NoDisplay=true\n"
               "Terminal=false\n")
        .arg(texts::AppName, typeName, ExecLine(program), IconName(typeName), MimeType(typeName))
        .toUtf8();
}

// Sets the default application of one type in mimeapps.list, keeping every
// other line and the file's line ends. The key goes into the first
// [Default Applications] section; the same key in a later one is dropped.
QByteArray WithDefault(const QByteArray& list, const QString& mimeType, const QString& entry) {
    const QByteArray newline = list.contains("\r\n") ? "\r\n" : "\n";
    const QByteArray key = mimeType.toUtf8();
    const QByteArray line = key + "=" + entry.toUtf8();
    QList<QByteArray> lines = list.split('\n');
    for (QByteArray& text : lines) {
        if (text.endsWith('\r')) {
            text.chop(1);
        }
    }
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.removeLast();
    }
    const auto keyOf = [](const QByteArray& text) {
        const qsizetype equals = text.indexOf('=');
        return equals < 0 ? QByteArray() : text.left(equals).trimmed();
    };
    int defaultsSections = 0;
    bool inDefaults = false;
    bool written = false;
    qsizetype lastOfFirst = -1;  // the first section's header or last entry
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray trimmed = lines[i].trimmed();
        if (trimmed.startsWith('[')) {
            inDefaults = trimmed == "[Default Applications]";
            defaultsSections += inDefaults ? 1 : 0;
        } else if (inDefaults && keyOf(lines[i]) == key && written) {
            lines.removeAt(i--);
            continue;
        } else if (inDefaults && keyOf(lines[i]) == key) {
            lines[i] = line;
            written = true;
        }
        if (inDefaults && defaultsSections == 1 && !trimmed.isEmpty()) {
            lastOfFirst = i;
        }
    }
    if (!written) {
        if (lastOfFirst < 0) {
            lines.append("[Default Applications]");
            lastOfFirst = lines.size() - 1;
        }
        lines.insert(lastOfFirst + 1, line);
    }
    return lines.join(newline) + newline;
}

QByteArray ReadOrEmpty(const QString& path) {
    try {
        return ReadWholeFile(path);
    } catch (const FileError&) {
        return {};
    }
}

QByteArray IconPicture(int iconPosition) {
    return ReadOrEmpty(icons::Path(icons::AtPosition(iconPosition)));
}

}  // namespace

bool RegisterFileType(const QString& extension, const QString& typeName, int iconPosition,
                      bool force) {
    const QString dataHome = Home("XDG_DATA_HOME", ".local/share");
    const QString configHome = Home("XDG_CONFIG_HOME", ".config");
    const QString package =
        dataHome + "/mime/packages/" + kFileStem + "-" + extension.mid(1).toLower() + ".xml";

    const bool newlyCreated = !QFile::exists(package);
    if (!newlyCreated && !force) {
        return false;
    }
    Store(package, MimePackage(extension, typeName));
    Store(dataHome + "/applications/" + DesktopEntryName(typeName), DesktopEntry(typeName));
    Store(dataHome + "/icons/hicolor/scalable/mimetypes/" + IconName(typeName) + ".svg",
          IconPicture(iconPosition));
    const QString mimeApps = configHome + "/mimeapps.list";
    Store(mimeApps,
          WithDefault(ReadOrEmpty(mimeApps), MimeType(typeName), DesktopEntryName(typeName)));

    // Only a package that was written is worth the desktop's attention.
    if (newlyCreated && QFile::exists(package)) {
        QProcess::execute("update-mime-database", {dataHome + "/mime"});
        QProcess::execute("update-desktop-database", {dataHome + "/applications"});
    }
    return true;
}
