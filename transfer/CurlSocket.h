#pragma once

#include <curl/curl.h>

// The system's half of libcurl's open-socket callback: a socket as libcurl
// asks for it, not inherited by programs this one starts.
curl_socket_t OpenCurlSocket(const curl_sockaddr& address);
