#include "features/auth/presentation/AuthFormViewModel.h"

#include "core/widgets/MessageBar.h"
#include "features/auth/application/AuthBloc.h"
#include "features/auth/presentation/SocialAuthViewModel.h"

namespace kestrow {

AuthFormViewModel::AuthFormViewModel(std::shared_ptr<AuthBloc> bloc, Navigator navigator, QObject* parent)
    : PageViewModel(parent)
    , bloc_(std::move(bloc))
    , navigator_(std::move(navigator)) {
    connect(bloc_.get(), &AuthBloc::stateChanged, this, &AuthFormViewModel::onState);
}

AuthFormViewModel::~AuthFormViewModel() = default;

void AuthFormViewModel::offerSocialSignIn(std::shared_ptr<SocialAuthService> service) {
    // The form is the parent and deletes it; both work on the same bloc.
    social_ = new SocialAuthViewModel(std::move(service), bloc_, navigator_, this);
}

void AuthFormViewModel::close() {
    PageViewModel::close();
    bloc_->close();
}

void AuthFormViewModel::onState(const AuthState& state) {
    if (isClosed())
        return;
    const bool loading = state.is(AuthState::Kind::Loading);
    if (loading != loading_) {
        loading_ = loading;
        emit loadingChanged();
    }
    // A failure, or how the session is kept when not as asked: the bar outlives the page a success leaves.
    if (!state.message().isEmpty())
        MessageBar::instance().showError(state.message());
    if (!state.is(AuthState::Kind::Error))
        onOutcome(state);
}

} // namespace kestrow
