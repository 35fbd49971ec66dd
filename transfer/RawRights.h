#pragma once

// For a program installed with cap_net_raw, as ping does it: opens the ICMP
// socket that every probe of the process shares while the process may open a
// raw one, keeps it open for the rest of the run, and then gives up
// cap_net_raw, for good and for every program it starts. Does nothing where the
// process does not hold cap_net_raw.
void OpenIcmpSocketThenDropRawRights();
