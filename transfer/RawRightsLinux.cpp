// OpenIcmpSocketThenDropRawRights by the Linux capability calls.

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "transfer/EchoChannel.h"
#include "transfer/RawRights.h"

void OpenIcmpSocketThenDropRawRights() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct rights[2]{};
    constexpr unsigned kNetRaw = 1u << CAP_NET_RAW;
    if (::syscall(SYS_capget, &header, rights) != 0 || !(rights[0].effective & kNetRaw)) {
        return;
    }
    // Never closed: the holders of the process's probes come and go, the
    // socket stays.
    static const EchoChannel* const kept = new EchoChannel;
    (void)kept;
    ::prctl(PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0, 0);
    ::prctl(PR_CAPBSET_DROP, CAP_NET_RAW, 0, 0, 0);  // where the process may
    rights[0].effective &= ~kNetRaw;  // CAP_NET_RAW is of the first 32
    rights[0].permitted &= ~kNetRaw;
    rights[0].inheritable &= ~kNetRaw;
    ::syscall(SYS_capset, &header, rights);
}
