#include "transfer/FtpSession.h"

#include <curl/curl.h>

#include <QFile>
#include <mutex>

#include "app/FileError.h"
#include "app/FileIo.h"
#include "transfer/FtpCallbacks.h"

bool NetworkStartup() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] { started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return started;
}

using namespace ftp_callbacks;

bool IsSafeFtpName(const QByteArray& name) {
    return !name.isEmpty() && !name.contains('\r') && !name.contains('\n') && !name.contains('\0');
}

FtpSession::FtpSession(const QByteArray& host, const QByteArray& user, const QByteArray& password,
                       std::function<bool()> poll)
    : m_curl(curl_easy_init()),
      m_host(host),
      m_user(user),
      m_password(password),
      m_poll(std::move(poll)) {}

FtpSession::~FtpSession() { curl_easy_cleanup(Handle(m_curl)); }

QByteArray FtpSession::Url(const QByteArray& directory, const QByteArray& name) const {
    // "%2F" makes the path absolute; every component is escaped on its own.
    QByteArray url = "ftp://" + m_host + "/%2F";
    for (const QByteArray& part : directory.split('/')) {
        if (!part.isEmpty()) {
            url += QByteArray(part).toPercentEncoding() + '/';
        }
    }
    return url + name.toPercentEncoding();
}

bool FtpSession::KeepGoing(qint64 bytes) {
    if (m_poll && !m_poll()) {
        return false;
    }
    const auto elapsed = std::chrono::steady_clock::now() - m_started;
    m_deadlinePassed = elapsed > ftp_limits::TransferDeadline(bytes);
    return !m_deadlinePassed;
}

bool FtpSession::MayOpenControlConnection() {
    m_reopenRefused = m_controlOpened;
    m_controlOpened = true;
    return !m_reopenRefused;
}

void FtpSession::Prepare(const QByteArray& url) {
    using namespace ftp_limits;
    CURL* curl = Handle(m_curl);
    curl_easy_reset(curl);  // keeps the live connection
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, m_user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, m_password.constData());
    curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, OpenSocket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, this);
    // libcurl counts an FTP server's banner and the login into its connection.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kLoginTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, kReplyTimeoutS);
    curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, kAcceptTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kFloorBytesPerS);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kFloorTimeS);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    // Replies and sizes that an operation does not ask for are not printed.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Discard);
}

bool FtpSession::Perform(const Step& step) {
    m_started = std::chrono::steady_clock::now();
    m_deadlinePassed = false;
    m_reopenRefused = false;
    const CURLcode code = curl_easy_perform(Handle(m_curl));
    if (m_reopenRefused) {
        // The connection is gone. Found so right after a failed operation, it
        // went with that failure, which this operation repeats.
        m_failure = m_lastRequestFailure
                        ? m_lastRequestFailure
                        : TransferFailure{FailureReason::ConnectionLost, Where(step)};
        return false;
    }
    m_failure = m_lastRequestFailure = Classify(code, step);
    return !m_failure;
}

QByteArray FtpSession::Where(const Step& step) {
    return step.verb + (step.path.isEmpty() ? "" : ' ' + step.path);
}

TransferFailure FtpSession::Classify(int code, const Step& step) const {
    long reply = 0;
    curl_easy_getinfo(Handle(m_curl), CURLINFO_RESPONSE_CODE, &reply);
    const int replyCode = static_cast<int>(reply);
    const QByteArray where = Where(step);
    switch (code) {
        case CURLE_OK:
            return {};
        case CURLE_ABORTED_BY_CALLBACK:
            return m_deadlinePassed ? TransferFailure{FailureReason::Timeout, where}
                                    : TransferFailure{FailureReason::Aborted, {}};
        case CURLE_LOGIN_DENIED:
            return {FailureReason::LoginRefused, {}, replyCode};
        default:
            break;
    }
    if (!m_loggedIn) {
        // Before the login only the connection itself can have failed, or
        // the device kept its banner or its answer to the login to itself.
        curl_off_t connected = 0;
        curl_easy_getinfo(Handle(m_curl), CURLINFO_CONNECT_TIME_T, &connected);
        if (code == CURLE_OPERATION_TIMEDOUT && connected > 0) {
            return {FailureReason::Timeout, where};
        }
        return {FailureReason::ConnectFailed, {}, replyCode};
    }
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_FTP_ACCEPT_TIMEOUT:
            return {FailureReason::Timeout, where};
        case CURLE_REMOTE_ACCESS_DENIED:  // the directory change was refused
            return {FailureReason::FolderMissing, m_directory, replyCode};
        case CURLE_UPLOAD_FAILED:
        case CURLE_REMOTE_FILE_NOT_FOUND:
        case CURLE_FTP_COULDNT_RETR_FILE:
        case CURLE_PARTIAL_FILE:
        case CURLE_WRITE_ERROR:  // more than a download may hold
        case CURLE_FTP_PORT_FAILED:
        case CURLE_FTP_ACCEPT_FAILED:
        case CURLE_FTP_COULDNT_SET_TYPE:
            if (step.refusal != FailureReason::None) {
                return {step.refusal, step.path, replyCode};
            }
            break;
        default:
            break;
    }
    return {FailureReason::ConnectionLost, where};
}

bool FtpSession::Fail(FailureReason reason, const QByteArray& detail) {
    m_failure = {reason, detail};
    return false;
}

bool FtpSession::Connect() {
    if (!m_curl) {
        return Fail(FailureReason::ConnectFailed, {});
    }
    Prepare("ftp://" + m_host + "/");
    curl_easy_setopt(Handle(m_curl), CURLOPT_NOBODY, 1L);
    m_loggedIn = Perform({"login", {}});
    return m_loggedIn;
}

bool FtpSession::ChangeDirectory(const QByteArray& directory) {
    Prepare(Url(directory));
    curl_easy_setopt(Handle(m_curl), CURLOPT_NOBODY, 1L);
    const QByteArray previous = m_directory;
    m_directory = directory;  // names the folder if it is missing
    if (!Perform({"cwd", directory})) {
        m_directory = previous;
        return false;
    }
    return true;
}

bool FtpSession::Put(const QString& localPath, const QByteArray& remoteName, qint64* bytesSent) {
    const QByteArray remotePath = m_directory + remoteName;
    if (!IsSafeFtpName(remoteName)) {
        return Fail(FailureReason::PutRefused, remotePath);
    }
    QFile file;
    try {
        OpenRegularFile(file, localPath);
    } catch (const FileError&) {
        return Fail(FailureReason::LocalFile, QFile::encodeName(localPath));
    }
    const qint64 size = file.size();
    CURL* curl = Handle(m_curl);
    Prepare(Url(m_directory, remoteName));
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadFrom);
    curl_easy_setopt(curl, CURLOPT_READDATA, &file);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, ftp_limits::FinalReplyTimeoutS(size));
    if (!Perform({"put", remotePath, FailureReason::PutRefused})) {
        return file.error() == QFile::NoError
                   ? false
                   : Fail(FailureReason::LocalFile, QFile::encodeName(localPath));
    }
    if (bytesSent) {
        *bytesSent += size;
    }
    return true;
}

bool FtpSession::Get(const QByteArray& remoteName, const QString& localPath) {
    const QByteArray remotePath = m_directory + remoteName;
    if (!IsSafeFtpName(remoteName)) {
        return Fail(FailureReason::GetRefused, remotePath);
    }
    QByteArray content;
    CURL* curl = Handle(m_curl);
    Prepare(Url(m_directory, remoteName));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendTo);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &content);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, ftp_limits::kFinalReplyFloorS);
    if (!Perform({"get", remotePath, FailureReason::GetRefused})) {
        return false;
    }
    try {
        WriteFileAtomically(localPath, content);
    } catch (const FileError&) {
        return Fail(FailureReason::LocalFile, QFile::encodeName(localPath));
    }
    return true;
}

std::optional<QList<QByteArray>> FtpSession::ListNames() {
    QByteArray listing;
    CURL* curl = Handle(m_curl);
    Prepare(Url(m_directory));
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendTo);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &listing);
    if (!Perform({"list", m_directory})) {
        return std::nullopt;
    }
    QList<QByteArray> names;
    for (QByteArray line : listing.split('\n')) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (!line.isEmpty()) {
            names.append(line);
        }
    }
    return names;
}

bool FtpSession::Delete(const QByteArray& name) {
    const QByteArray remotePath = m_directory + name;
    if (!IsSafeFtpName(name)) {
        return true;  // cannot be asked for, so passed over like a refusal
    }
    // Quoted commands run before the directory change, so the path is
    // absolute; the leading "*" lets the device refuse it without libcurl
    // closing the connection.
    curl_slist* commands = curl_slist_append(nullptr, ("*DELE " + remotePath).constData());
    Prepare(Url(m_directory));
    curl_easy_setopt(Handle(m_curl), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(Handle(m_curl), CURLOPT_QUOTE, commands);
    const bool sent = Perform({"delete", remotePath});
    curl_easy_setopt(Handle(m_curl), CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(commands);
    return sent;
}

std::optional<qint64> FtpSession::RemoteSize(const QByteArray& name) {
    if (!IsSafeFtpName(name)) {
        return std::nullopt;
    }
    CURL* curl = Handle(m_curl);
    Prepare(Url(m_directory, name));
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_off_t size = -1;
    if (!Perform({"size", m_directory + name}) ||
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) != CURLE_OK ||
        size < 0) {
        return std::nullopt;
    }
    return static_cast<qint64>(size);
}
