// `kinolane-sim --pair [PORT]`: two linked receivers, A and B, on one PC,
// without root and without touching the PC's network.
//
// The simulator enters a user namespace of its own (where it may make
// network namespaces) and starts one process per receiver.  Each receiver
// binds its web remote on the PC's loopback first (127.0.0.1:PORT for A,
// PORT+1 for B): a listening socket stays in the namespace it was made in,
// so the PC's browser reaches it after the receiver has moved into a
// network namespace of its own.  A virtual cable (a veth pair) then joins
// the two namespaces, A at 10.77.1.1 and B at 10.77.1.2, and each disk's
// link settings name the other's address.  Each receiver has its own disk
// (DIR/A and DIR/B, demo disks written when missing) and, through the
// shell, its own sandbox.  Both remotes serve /pair, the page that shows
// the two side by side with what goes over the cable.
//
// The namespaces go away with the receivers; Ctrl-C (SIGINT) or SIGTERM
// ends both.
#pragma once

#include <string>

#include "sim/core.h"

namespace sim::pair {

// The receivers' addresses on the cable.
extern const char *const kAddressA;
extern const char *const kAddressB;

// Writes (or corrects) the peer's address in the link settings of a disk,
// keeping every other line of the file.  false with a reason when it
// cannot.
bool setPeerAddress(const std::string &disk, const std::string &address, std::string &error);

// Runs the pair until SIGINT or SIGTERM.  opt holds the options of both
// receivers (its disk is ignored), folder the folder of both disks,
// address "[127.0.0.1:]PORT" (PORT 0: free ports).  The exit status of the
// simulator: 0; 1 when the namespaces, the disks or a plug-in cannot be
// made or started; 2 for a bad address or one that cannot be bound.
int run(const Options &opt, const std::string &address, const std::string &folder);

}  // namespace sim::pair
