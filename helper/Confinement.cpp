// Capabilities are set with the raw system calls: the helper needs no library for two bits.
#include "Confinement.h"

#include "Log.h"

#include <cerrno>
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kestrow::helper {

namespace {

constexpr int kKept[] = {CAP_NET_ADMIN, CAP_NET_BIND_SERVICE};

bool isKept(int capability) {
    for (int kept : kKept)
        if (kept == capability)
            return true;
    return false;
}

} // namespace

std::optional<Confinement> engineConfinement() {
    const passwd* user = getpwnam(kEngineUser);
    if (!user || user->pw_uid == 0 || user->pw_gid == 0) {
        logLine(std::string("no unprivileged user \"") + kEngineUser + "\" to run the engines as");
        return std::nullopt;
    }
    return Confinement{user->pw_uid, user->pw_gid};
}

int confineChild(const Confinement& confinement) {
    struct stat tun {};
    if (stat("/dev/net/tun", &tun) != 0)
        return errno;
    if (!S_ISCHR(tun.st_mode))
        return ENODEV;
    // Private propagation first, or the mount below would appear in the system's namespace too.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/dev/net", "tmpfs", MS_NOSUID | MS_NOEXEC, "mode=0755,size=16k") != 0 ||
        mknod("/dev/net/tun", S_IFCHR | 0600, tun.st_rdev) != 0 ||
        chown("/dev/net/tun", confinement.uid, confinement.gid) != 0)
        return errno;

    // The bounding set shrinks while the capability to shrink it is still there.
    for (int capability = 0; prctl(PR_CAPBSET_READ, capability) >= 0; ++capability)
        if (!isKept(capability) && prctl(PR_CAPBSET_DROP, capability) != 0)
            return errno;
    if (prctl(PR_SET_KEEPCAPS, 1) != 0 || setgroups(0, nullptr) != 0 ||
        setresgid(confinement.gid, confinement.gid, confinement.gid) != 0 ||
        setresuid(confinement.uid, confinement.uid, confinement.uid) != 0)
        return errno;

    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    for (int kept : kKept) {
        data[CAP_TO_INDEX(kept)].effective |= CAP_TO_MASK(kept);
        data[CAP_TO_INDEX(kept)].permitted |= CAP_TO_MASK(kept);
        data[CAP_TO_INDEX(kept)].inheritable |= CAP_TO_MASK(kept);
    }
    if (syscall(SYS_capset, &header, data) != 0)
        return errno;
    // Ambient capabilities survive exec of an ordinary program, which the permitted set alone does not.
    for (int kept : kKept)
        if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, kept, 0, 0) != 0)
            return errno;
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return errno;
    return 0;
}

} // namespace kestrow::helper
