// What an engine keeps of root: it runs as an unprivileged user with CAP_NET_ADMIN (its tunnel interface,
// routes and rules) and CAP_NET_BIND_SERVICE (local listeners on low ports), and nothing else, so a
// configuration that makes it read, write or run files can reach only what that user can.
#pragma once

#include <optional>
#include <sys/types.h>

namespace kestrow::helper {

// The account engines run as.
inline constexpr const char* kEngineUser = "nobody";

struct Confinement {
    uid_t uid = 0;
    gid_t gid = 0;
};

// kEngineUser's ids; nullopt (logged) when the system has no such user, or it is root.
std::optional<Confinement> engineConfinement();

// Runs in the child between fork and exec, so only plain system calls: gives the child a mount namespace
// of its own in which /dev/net/tun is a node the user may open (the system's may be root's alone), drops
// every other capability from the bounding set, switches to the user and keeps the two capabilities
// across exec as ambient ones. Returns 0, or the errno of the step that failed.
int confineChild(const Confinement& confinement);

} // namespace kestrow::helper
