#pragma once

#include <QByteArray>

// The local ports that listen for data connections in active mode: uploads,
// downloads and listings alike.
// This side closes an upload's data connection, so its port then waits out
// TIME_WAIT for a minute or more; with a port of the system's choice for each
// file, thousands of small files to several devices at once use up every
// ephemeral port. And where the machine's other connections (on loopback, say)
// hold every ephemeral port of the address, a socket bound to port 0 finds
// none at all, and the operation fails before it is sent. Data connections
// take their port in turn from a fixed block above the system's usual
// ephemeral range instead, and reuse it (AllowPortReuse) once its turn comes
// again.
namespace active_ports {
constexpr int kFirst = 61000;  // Linux's default ephemeral ports end at 60999
constexpr int kCount = 1024;
constexpr int kTries = 8;  // ports tried in turn when one is held by another socket

// CURLOPT_FTPPORT for the next data connection: ":P-Q", the next port of the
// block and those after it, on the control connection's local address.
QByteArray NextDataPorts();
}  // namespace active_ports
