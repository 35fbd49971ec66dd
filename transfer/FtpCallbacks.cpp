/*
 * Callbacks for libcurl FTP transfers, each casting its pointer argument to the type it expects: a
 * Sink or an open QFile for data, or the FtpSession for progress and socket checks. Returning 0
 * from a write, an abort code from a read, or non-zero from Progress makes libcurl stop the
 * transfer.
 */
#include "transfer/FtpCallbacks.h"

#include <QFile>

#include "transfer/CurlSocket.h"
#include "transfer/FtpSession.h"

namespace ftp_callbacks {

CURL* Handle(void* curl) { return static_cast<CURL*>(curl); }

size_t AppendTo(char* data, size_t size, size_t count, void* target) {
    auto* sink = static_cast<Sink*>(target);
    const size_t bytes = size * count;
    // A chunk that would pass limit is refused whole and nothing of it is kept; returning fewer
    // bytes than offered makes libcurl end the transfer with an error.
    if (sink->received + static_cast<qint64>(bytes) > sink->limit) {
        sink->overflowed = true;
        return 0;
    }
    sink->received += static_cast<qint64>(bytes);
    // With a digest, the bytes are hashed instead of kept, so data stays empty.
    if (sink->digest) {
        sink->digest->addData(QByteArrayView(data, static_cast<qsizetype>(bytes)));
    } else {
        sink->data.append(data, static_cast<qsizetype>(bytes));
    }
    return bytes;
}

size_t ReadFrom(char* data, size_t size, size_t count, void* source) {
    const qint64 read = static_cast<QFile*>(source)->read(data, static_cast<qint64>(size * count));
    return read < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(read);
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

int Progress(void* session, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<FtpSession*>(session)->KeepGoing() ? 0 : 1;
}

// Active mode opens a listening socket through the same call, with port 0; a
// socket towards a port is a control connection.
curl_socket_t OpenSocket(void* session, curlsocktype purpose, curl_sockaddr* address) {
    // The port sits at the same place, first in sa_data, in IPv4 and IPv6 addresses.
    const auto* port = reinterpret_cast<const unsigned char*>(address->addr.sa_data);
    // Example: a connection to port 21 has a non-zero port and is checked against the session; a
    // listening socket for active mode has port 0 and is never refused here.
    const bool control = purpose == CURLSOCKTYPE_IPCXN &&
                         (address->family == AF_INET || address->family == AF_INET6) &&
                         (port[0] != 0 || port[1] != 0);
    if (control && !static_cast<FtpSession*>(session)->MayOpenControlConnection()) {
        return CURL_SOCKET_BAD;
    }
    const curl_socket_t socket = OpenCurlSocket(*address);
    if (!control && socket != CURL_SOCKET_BAD) {
        AllowPortReuse(socket);  // a data connection's listening socket
    }
    return socket;
}

int SocketOptions(void* session, curl_socket_t socket, curlsocktype purpose) {
    if (purpose != CURLSOCKTYPE_ACCEPT) {
        return CURL_SOCKOPT_OK;
    }
    return static_cast<FtpSession*>(session)->AcceptsDataFrom(CurlSocketPeer(socket))
               ? CURL_SOCKOPT_OK
               : CURL_SOCKOPT_ERROR;
}

}  // namespace ftp_callbacks
