/*
 * Shows the no-ping-rights message only when the given check answers false.
 */
#include "transfer/PingRightsWarning.h"

#include "app/Platform.h"
#include "resources/Texts.h"

void WarnWithoutPingRights(const std::function<bool()>& canPing) {
    if (!canPing()) {
        platform::MessageBox(texts::NoPingRights);
    }
}
