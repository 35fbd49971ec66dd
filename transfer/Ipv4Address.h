#pragma once

#include <QByteArray>
#include <cstdint>

// Reads strict dotted IPv4 text as inet_pton does: four decimal parts of 0 to
// 255, none with a leading zero, nothing else. The address comes out in
// network byte order.
bool ParseIpv4Address(const QByteArray& text, uint32_t* address);
