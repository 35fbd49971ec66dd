/*
 * Asks Winsock for version 2.2; succeeds only when WSAStartup returns zero.
 */
#include "transfer/NetworkStartup.h"

#include <winsock2.h>

bool NetworkStartup() {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}
