#include "transfer/FtpSession.h"

#include <curl/curl.h>

#include <QFile>
#include <algorithm>

#include "app/DottedAddress.h"
#include "app/FileError.h"
#include "app/FileIo.h"
#include "transfer/ActivePorts.h"
#include "transfer/CurlLibrary.h"
#include "transfer/FtpCallbacks.h"

using namespace ftp_callbacks;

bool IsSafeFtpName(const QByteArray& name) {
    return !name.isEmpty() && !name.contains('\r') && !name.contains('\n') && !name.contains('\0');
}

bool HasControlCharacter(const QByteArray& text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

TransferFailure SessionRefusal(const QByteArray& host, const QByteArray& user,
                               const QByteArray& password) {
    if (!IsDottedIPv4(host)) {
        return {FailureReason::BadAddress, {}};
    }
    if (HasControlCharacter(user)) {
        return {FailureReason::UnsafeLogin, "user"};
    }
    if (HasControlCharacter(password)) {
        return {FailureReason::UnsafeLogin, "password"};
    }
    return {};
}

FtpSession::FtpSession(const QByteArray& host, const QByteArray& user, const QByteArray& password,
                       std::function<bool()> poll)
    : m_curl(StartCurl() ? curl_easy_init() : nullptr),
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

bool FtpSession::KeepGoing() {
    if (m_poll && !m_poll()) {
        return false;
    }
    m_deadlinePassed = std::chrono::steady_clock::now() - m_started > m_deadline;
    return !m_deadlinePassed;
}

bool FtpSession::MayOpenControlConnection() {
    m_reopenRefused = m_controlOpened;
    m_controlOpened = true;
    return !m_reopenRefused;
}

bool FtpSession::AcceptsDataFrom(const std::optional<Octets>& peer) {
    // Connect has made sure that the host is dotted IPv4, read alike by all.
    if (peer && *peer == ParseDottedAddress(m_host)) {
        return true;
    }
    m_foreignPeer = peer ? DottedText(*peer) : QByteArray("an address other than IPv4");
    return false;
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
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, SocketOptions);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, this);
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
    m_deadline = ftp_limits::TransferDeadline(step.bytes);
    m_deadlinePassed = false;
    m_reopenRefused = false;
    m_foreignPeer.reset();
    const CURLcode code = curl_easy_perform(Handle(m_curl));
    if (m_reopenRefused) {
        // The connection is gone. Found so right after a failed operation, it
        // went with that failure, which this operation repeats.
        m_failure = m_lastRequestFailure
                        ? m_lastRequestFailure
                        : TransferFailure{FailureReason::ConnectionLost, Where(step)};
        return false;
    }
    m_failure = m_lastRequestFailure =
        m_foreignPeer ? TransferFailure{FailureReason::ForeignData, *m_foreignPeer}
                      : Classify(code, step);
    return !m_failure;
}

bool FtpSession::PerformWithData(const Step& step, const std::function<void()>& prepare) {
    // Nothing went over a data connection before its listening socket failed,
    // so the operation is tried again whole.
    for (const QByteArray& ports : {active_ports::NextDataPorts(), QByteArray("-")}) {
        prepare();
        curl_easy_setopt(Handle(m_curl), CURLOPT_FTPPORT, ports.constData());
        if (Perform(step) || m_failure.reason != FailureReason::LocalPort) {
            break;
        }
    }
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
        case CURLE_FTP_PORT_FAILED:
            // The device refused PORT and EPRT, or this side found no port
            // or socket to listen on (and sent neither).
            if (replyCode < 400) {
                return {FailureReason::LocalPort, "no local port to listen on for " + where};
            }
            [[fallthrough]];
        case CURLE_UPLOAD_FAILED:
        case CURLE_REMOTE_FILE_NOT_FOUND:
        case CURLE_FTP_COULDNT_RETR_FILE:
        case CURLE_PARTIAL_FILE:
        case CURLE_WRITE_ERROR:  // more than a download may hold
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
    if (const TransferFailure refusal = SessionRefusal(m_host, m_user, m_password)) {
        m_failure = refusal;
        return false;
    }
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
    const bool sent = PerformWithData({"put", remotePath, FailureReason::PutRefused, size}, [&] {
        file.seek(0);
        Prepare(Url(m_directory, remoteName));
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadFrom);
        curl_easy_setopt(curl, CURLOPT_READDATA, &file);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                         ftp_limits::FinalReplyTimeoutS(size));
    });
    // Only the last try can have sent anything: a try before it found no
    // socket to listen on. libcurl counts what went out, a cut file's part too.
    curl_off_t uploaded = 0;
    if (bytesSent && curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &uploaded) == CURLE_OK) {
        *bytesSent += static_cast<qint64>(uploaded);
    }
    if (!sent) {
        return file.error() == QFile::NoError
                   ? false
                   : Fail(FailureReason::LocalFile, QFile::encodeName(localPath));
    }
    return true;
}

namespace {

// The size a device gives for a file it is about to send, in the "(N bytes)"
// of its "150" or "125" reply; nothing when it gives none.
std::optional<qint64> ClaimedSize(const QByteArray& replies) {
    for (const QByteArray& line : replies.split('\n')) {
        if (!line.startsWith("150 ") && !line.startsWith("125 ")) {
            continue;
        }
        const qsizetype end = line.lastIndexOf(" bytes)");
        const qsizetype start = line.lastIndexOf('(', end);
        bool number = false;
        const qint64 size = line.mid(start + 1, end - start - 1).toLongLong(&number);
        if (start >= 0 && end > start && number && size >= 0) {
            return size;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<QByteArray> FtpSession::Fetch(const QByteArray& remoteName, qint64 expectedBytes,
                                            qint64 maxBytes, QCryptographicHash* digestOnly) {
    const QByteArray remotePath = m_directory + remoteName;
    if (!IsSafeFtpName(remoteName)) {
        Fail(FailureReason::GetRefused, remotePath);
        return std::nullopt;
    }
    Sink sink;
    Sink replies;
    CURL* curl = Handle(m_curl);
    const Step step{"get", remotePath, FailureReason::GetRefused, expectedBytes};
    const bool got = PerformWithData(step, [&] {
        sink = Sink{{}, maxBytes, digestOnly};
        replies = Sink{{}, ftp_limits::kMaxListingBytes};
        Prepare(Url(m_directory, remoteName));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendTo);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, AppendTo);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &replies);
        // libcurl would stop at the size the device claims and call what came
        // so far the whole file: every byte is taken, and held against the
        // claim below.
        curl_easy_setopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                         ftp_limits::FinalReplyTimeoutS(expectedBytes));
    });
    if (!got) {
        if (sink.overflowed) {
            Fail(FailureReason::TooLarge, remotePath);
        }
        return std::nullopt;
    }
    if (const auto claimed = ClaimedSize(replies.data); claimed && sink.received != *claimed) {
        // More than claimed may be the start of a file without end; less, a cut one.
        Fail(sink.received > *claimed ? FailureReason::TooLarge : FailureReason::GetRefused,
             remotePath);
        return std::nullopt;
    }
    return std::move(sink.data);
}

std::optional<QList<QByteArray>> FtpSession::ListNames() {
    using ftp_limits::kMaxListingBytes;
    Sink listing;
    CURL* curl = Handle(m_curl);
    const bool listed =
        PerformWithData({"list", m_directory, FailureReason::None, kMaxListingBytes}, [&] {
            listing = Sink{{}, kMaxListingBytes};
            Prepare(Url(m_directory));
            curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendTo);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &listing);
        });
    if (!listed) {
        if (listing.overflowed) {
            Fail(FailureReason::TooLarge, "list " + m_directory);
        }
        return std::nullopt;
    }
    QList<QByteArray> names;
    for (QByteArray line : listing.data.split('\n')) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (!line.isEmpty()) {
            names.append(line);
        }
        if (names.size() > ftp_limits::kMaxListingNames) {
            Fail(FailureReason::TooLarge, "list " + m_directory);
            return std::nullopt;
        }
    }
    return names;
}

std::optional<FtpReply> FtpSession::Delete(const QByteArray& name) {
    if (!IsSafeFtpName(name)) {
        return FtpReply{};
    }
    // Quoted commands run before the directory change, so the path is absolute.
    return Command("DELE " + m_directory + name);
}

std::optional<FtpReply> FtpSession::Command(const QByteArray& line) {
    if (!IsSafeFtpName(line)) {
        return std::nullopt;
    }
    // The leading "*" keeps the connection when the device refuses the command.
    curl_slist* commands = curl_slist_append(nullptr, ("*" + line).constData());
    Sink replies{{}, ftp_limits::kMaxListingBytes};
    CURL* curl = Handle(m_curl);
    Prepare(Url(m_directory));
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_QUOTE, commands);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, AppendTo);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &replies);
    const bool sent = Perform({"command", line.left(line.indexOf(' '))});
    curl_easy_setopt(curl, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(commands);
    if (!sent) {
        return std::nullopt;
    }
    // The command's reply comes first; the replies to what libcurl sends
    // after it follow.
    const auto reply = ReadFtpReply(replies.data);
    if (!reply) {
        Fail(FailureReason::ConnectionLost, "command " + line.left(line.indexOf(' ')));
    }
    return reply;
}

const QList<QByteArray>& FtpSession::Features() {
    if (!m_features) {
        m_features = QList<QByteArray>{};
        // "211-..." then a feature a line, each led by a blank, then "211 End".
        const auto reply = Command("FEAT");
        if (reply && reply->code == 211) {
            for (const QByteArray& feature : reply->lines.mid(1, reply->lines.size() - 2)) {
                m_features->append(feature.trimmed());
            }
        }
    }
    return *m_features;
}
