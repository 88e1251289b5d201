// The part the account forms share: the route's own AuthBloc, the spinner while a request runs, the red
// bar for a failure or for a session kept otherwise than asked, and closing the bloc with the page. Each form
// says where its own success leads.
#pragma once

#include "core/router/Navigator.h"
#include "core/router/PageViewModel.h"
#include "features/auth/application/AuthState.h"
#include "features/auth/presentation/SocialAuthViewModel.h"

#include <QtQml/qqmlregistration.h>
#include <memory>

namespace kestrow {

class AuthBloc;
class SocialAuthService;

class AuthFormViewModel : public PageViewModel {
    Q_OBJECT
    QML_ANONYMOUS
    /// A request is running: the button shows a spinner and ignores taps.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    /// The social sign-in buttons of this form; null when the form offers none.
    Q_PROPERTY(kestrow::SocialAuthViewModel* social READ social CONSTANT)

public:
    ~AuthFormViewModel() override;

    bool loading() const { return loading_; }
    SocialAuthViewModel* social() const { return social_; }
    // Adds the social sign-in buttons, which hand a signed-in user to this form's bloc; before the page
    // reads the model.
    void offerSocialSignIn(std::shared_ptr<SocialAuthService> service);
    void close() override;

signals:
    void loadingChanged();

protected:
    AuthFormViewModel(std::shared_ptr<AuthBloc> bloc, Navigator navigator, QObject* parent);

    // Every state of an open page that is neither the spinner's business nor a failure.
    virtual void onOutcome(const AuthState& state) = 0;

    AuthBloc& bloc() const { return *bloc_; }
    const Navigator& navigator() const { return navigator_; }

private:
    void onState(const AuthState& state);

    std::shared_ptr<AuthBloc> bloc_;
    Navigator navigator_;
    bool loading_ = false;
    SocialAuthViewModel* social_ = nullptr;
};

} // namespace kestrow
