#include "features/settings/presentation/tiles/MultiHopTile.h"

#include "core/diagnostics/ErrorHooks.h"
#include "core/error/Failure.h"
#include "core/i18n/Texts.h"
#include "core/storage/PreferenceStore.h"
#include "core/widgets/MessageBar.h"
#include "features/settings/api/SettingsRepository.h"

#include <QPointer>

namespace kestrow {

MultiHopTile::MultiHopTile(PreferenceStore& preferences, std::shared_ptr<SettingsRepository> repository,
                           QObject* parent)
    : QObject(parent)
    , preferences_(preferences)
    , repository_(std::move(repository))
    , stored_(preferences.getBool(kEnabledKey).value_or(false)) {
    connect(&Texts::instance(), &Texts::currentChanged, this, &MultiHopTile::changed);
    launch(askBackend());
}

QCoro::Task<> MultiHopTile::askBackend() {
    // The tile may be destroyed while the call is suspended, so members are touched again only
    // after this pointer is checked. The local repository copy keeps the service alive meanwhile.
    QPointer<MultiHopTile> self(this);
    const std::shared_ptr<SettingsRepository> repository = repository_;
    const bool available = co_await repository->isMultiHopAvailable();
    if (!self)
        co_return;
    available_ = available;
    loaded_ = true;
    emit changed();
}

QString MultiHopTile::subtitle() const {
    const AppL10n& texts = *Texts::instance().current();
    return available_ ? texts.multiHopSub() : texts.multiHopSubUnavailable();
}

void MultiHopTile::request(bool enabled) {
    if (!enabled)
        store(false);
    else if (!available_)
        MessageBar::instance().showError(Texts::instance().current()->multiHopUnavailable());
    else
        emit confirmationNeeded();
}

void MultiHopTile::confirm() {
    // Checked here too, as confirm() can be called without a preceding request().
    if (available_)
        store(true);
}

void MultiHopTile::store(bool enabled) {
    if (!preferences_.setBool(kEnabledKey, enabled)) {
        MessageBar::instance().showError(CacheFailure().message());
        return;
    }
    stored_ = enabled;
    emit changed();
    const AppL10n& texts = *Texts::instance().current();
    MessageBar::instance().showSuccess(enabled ? texts.multiHopOn() : texts.multiHopOff());
}

} // namespace kestrow
