#pragma once

#include <curl/curl.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <cstddef>

// What libcurl calls back during an FtpSession's operations.
namespace ftp_callbacks {

CURL* Handle(void* curl);

// What a download or a listing collects, up to a limit: its bytes, or only
// their digest where one is given.
struct Sink {
    QByteArray data;
    qint64 limit = 0;
    QCryptographicHash* digest = nullptr;
    qint64 received = 0;
    bool overflowed = false;
};

// Appends to the Sink at target, refusing (and noting) more than its limit.
size_t AppendTo(char* data, size_t size, size_t count, void* target);
// Reads from the QFile at source.
size_t ReadFrom(char* data, size_t size, size_t count, void* source);
// Takes replies that no operation asked for.
size_t Discard(char*, size_t size, size_t count, void*);
// Asks the FtpSession at session whether to keep going.
int Progress(void* session, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
             curl_off_t uploaded);
// Opens a socket, refusing a second control connection of the FtpSession at
// session. A data connection's listening socket may take a port that waits out
// TIME_WAIT (AllowPortReuse).
curl_socket_t OpenSocket(void* session, curlsocktype purpose, curl_sockaddr* address);
// Refuses a data connection that the FtpSession at session did not expect from
// its device. libcurl then closes it and fails the transfer: it does not wait
// for another connection.
int SocketOptions(void* session, curl_socket_t socket, curlsocktype purpose);

}  // namespace ftp_callbacks
