#pragma once

#include <functional>

// Before a run that probes: tells the user, in one message box, when the
// process cannot ping at all, since every device would then show as
// unreachable without a word. canPing is CanPing; tests put a fake in its place.
void WarnWithoutPingRights(const std::function<bool()>& canPing);
