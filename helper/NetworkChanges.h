// Notifications of the kernel's network changes, for a poll loop that must react at once rather than on
// its next timer: a netlink socket that becomes readable when one of the subscribed groups changes.
#pragma once

namespace kestrow::helper {

// `groups` are RTMGRP_* bits. -1 when no socket could be opened; a poll loop then just never sees it ready.
int openNetworkChanges(unsigned groups);
// Empties the socket. What changed is read from the system afterwards, so lost notifications (a full
// buffer) lose nothing.
void drainNetworkChanges(int fd);

} // namespace kestrow::helper
