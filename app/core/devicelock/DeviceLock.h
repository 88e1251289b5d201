// What the splash screen needs of the device lock, apart from how the platform asks the owner: whether
// the lock is on, asking, and withdrawing a question nobody answered in time.
#pragma once

#include <qcorotask.h>

namespace kestrow {

class DeviceLock {
public:
    virtual ~DeviceLock() = default;

    virtual bool isEnabled() const = 0;
    // True only when the device owner proved who they are; every error, refusal or cancel is false.
    virtual QCoro::Task<bool> authenticate() = 0;
    // Withdraws the questions still open, so no prompt stays on screen after the caller gave up; their
    // authenticate() calls end with false.
    virtual void cancelAuthentication() = 0;
};

} // namespace kestrow
