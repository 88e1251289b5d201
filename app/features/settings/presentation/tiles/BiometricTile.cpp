/*
 * Backs a switch that needs proof of the user to turn on but none to turn off. probe() first fills
 * in availability and the stored value; request() then stores an "off" at once and sends an "on"
 * through enable(), which stores it only if authenticate() succeeds.
 */
#include "features/settings/presentation/tiles/BiometricTile.h"

#include "core/devicelock/BiometricAuth.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/error/Failure.h"
#include "core/widgets/MessageBar.h"

#include <QPointer>

namespace kestrow {

BiometricTile::BiometricTile(std::shared_ptr<BiometricAuth> lock, QObject* parent)
    : QObject(parent)
    , lock_(std::move(lock)) {
    launch(probe());
}

QCoro::Task<> BiometricTile::probe() {
    QPointer<BiometricTile> self(this);
    const std::shared_ptr<BiometricAuth> lock = lock_;
    const bool available = co_await lock->isAvailable();
    if (!self)
        co_return;
    available_ = available;
    value_ = lock->isEnabled();
    emit changed();
}

void BiometricTile::request(bool enabled) {
    if (!enabled)
        store(false);
    else if (!asking_)
        launch(enable());
}

QCoro::Task<> BiometricTile::enable() {
    QPointer<BiometricTile> self(this);
    const std::shared_ptr<BiometricAuth> lock = lock_;
    // Set before the wait, so that request() ignores another "on" while the prompt is open.
    asking_ = true;
    const bool proven = co_await lock->authenticate();
    if (!self)
        co_return;
    asking_ = false;
    if (proven)
        store(true);
}

void BiometricTile::store(bool enabled) {
    if (!lock_->setEnabled(enabled))
        MessageBar::instance().showError(CacheFailure().message());
    // Read back from the lock rather than taken from the argument, so the switch shows what the
    // lock reports even after a failed write.
    value_ = lock_->isEnabled();
    emit changed();
}

} // namespace kestrow
