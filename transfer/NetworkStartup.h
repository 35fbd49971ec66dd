#pragma once

// Starts the system's sockets once per process, as the program starts: Winsock
// on Windows; on Linux sockets need no start-up. False when they cannot start.
bool NetworkStartup();
