/*
 * Reports success at once, since POSIX sockets need no start-up.
 */
#include "transfer/NetworkStartup.h"

bool NetworkStartup() { return true; }
