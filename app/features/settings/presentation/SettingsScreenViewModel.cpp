/*
 * Ties a page to its cubit. Each state arrives in follow(), which counts it, shows its error, lets
 * the subclass react through onState() and then emits changed. User actions run through watch(),
 * which uses that count to notice a failure that follow() did not report.
 */
#include "features/settings/presentation/SettingsScreenViewModel.h"

#include "core/diagnostics/ErrorHooks.h"
#include "core/i18n/Texts.h"
#include "core/widgets/MessageBar.h"
#include "features/settings/application/SettingsCubit.h"

#include <QPointer>

namespace kestrow {

SettingsScreenViewModel::SettingsScreenViewModel(std::shared_ptr<SettingsCubit> cubit, Navigator navigator,
                                                 QObject* parent, QString fallback)
    : PageViewModel(parent)
    , cubit_(std::move(cubit))
    , navigator_(std::move(navigator))
    , fallback_(std::move(fallback)) {
    connect(cubit_.get(), &SettingsCubit::stateChanged, this, &SettingsScreenViewModel::follow);
    // The lines the screens compose themselves read again in a newly chosen language.
    connect(&Texts::instance(), &Texts::currentChanged, this, &SettingsScreenViewModel::changed);
}

SettingsScreenViewModel::~SettingsScreenViewModel() = default;

void SettingsScreenViewModel::close() {
    PageViewModel::close();
    // This stops follow(); an action that ends later is silenced by watch(), which checks
    // isClosed() itself.
    disconnect(cubit_.get(), nullptr, this, nullptr);
}

void SettingsScreenViewModel::back() {
    if (!isClosed())
        navigator_.back(fallback_);
}

const SettingsState& SettingsScreenViewModel::state() const {
    return cubit_->state();
}

void SettingsScreenViewModel::onState(const SettingsState&) {}

void SettingsScreenViewModel::act(QCoro::Task<> action) {
    launch(watch(std::move(action)));
}

QCoro::Task<> SettingsScreenViewModel::watch(QCoro::Task<> action) {
    QPointer<SettingsScreenViewModel> self(this);
    // If the count is 5 here and still 5 after the await, follow() saw nothing meanwhile and an
    // error is shown below; at 6 it has already handled the new state.
    const quint64 before = states_;
    co_await action;
    // self comes first because the page may be destroyed during the await, and the other checks
    // read its members.
    if (self && !isClosed() && states_ == before && state().error)
        MessageBar::instance().showError(*state().error);
}

void SettingsScreenViewModel::follow(const SettingsState& state) {
    if (isClosed())
        return;
    ++states_;
    if (state.error)
        MessageBar::instance().showError(*state.error);
    onState(state);
    // Emitted last, so QML rereads the properties after onState() has updated the subclass's own
    // fields.
    emit changed();
}

} // namespace kestrow
