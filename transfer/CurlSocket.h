#pragma once

#include <curl/curl.h>

#include <optional>

#include "app/DottedAddress.h"

// The system's half of libcurl's open-socket callback: a socket as libcurl
// asks for it, not inherited by programs this one starts.
curl_socket_t OpenCurlSocket(const curl_sockaddr& address);

// Lets a listening socket take a port whose earlier connections still wait
// out TIME_WAIT, never one that another socket listens on.
void AllowPortReuse(curl_socket_t socket);
// The address of a connected socket's IPv4 peer; nothing for any other peer
// (a device's connections are IPv4 only: its address is dotted IPv4).
std::optional<Octets> CurlSocketPeer(curl_socket_t socket);
