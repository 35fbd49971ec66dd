#include "PingRightsWarning.h"

#include "Platform.h"
#include "Texts.h"

void WarnWithoutPingRights(const std::function<bool()>& canPing) {
    if (!canPing()) {
        platform::MessageBox(texts::NoPingRights);
    }
}
