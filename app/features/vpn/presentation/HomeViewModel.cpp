#include "features/vpn/presentation/HomeViewModel.h"

#include "core/diagnostics/ErrorHooks.h"
#include "features/auth/application/AuthBloc.h"

namespace kestrow {

HomeViewModel::HomeViewModel(std::shared_ptr<AuthBloc> bloc, Navigator navigator, QObject* parent)
    : PageViewModel(parent)
    , bloc_(std::move(bloc))
    , navigator_(std::move(navigator)) {
    connect(bloc_.get(), &AuthBloc::stateChanged, this, [this](const AuthState& state) {
        if (isClosed() || !state.user() || state.user()->email() == email_)
            return;
        email_ = state.user()->email();
        emit emailChanged();
    });
    launch(bloc_->checkRequested());
}

HomeViewModel::~HomeViewModel() = default;

void HomeViewModel::signOut() {
    if (isClosed())
        return;
    launch(bloc_->logoutRequested());
    navigator_.go(QStringLiteral("/login"), {});
}

void HomeViewModel::close() {
    PageViewModel::close();
    bloc_->close();
}

} // namespace kestrow
