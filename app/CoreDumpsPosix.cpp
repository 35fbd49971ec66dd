#include "app/CoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

void DisableCoreDumps() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    // Also where the system pipes dumps to a collector, which the limit does not stop.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}
