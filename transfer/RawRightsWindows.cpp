// Windows has no file capabilities: the probe needs no rights there
// (IcmpSendEcho2), so there are none to give up.

#include "transfer/RawRights.h"

void OpenIcmpSocketThenDropRawRights() {}
