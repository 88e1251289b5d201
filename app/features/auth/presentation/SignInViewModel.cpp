/*
 * Keeps what the user typed, checks it on submit and hands the trimmed address, the password and
 * the remember-me choice to the AuthBloc's login. The result does not come back through submit():
 * it arrives as a state in onOutcome(), which acts on Authenticated alone. Preferences are read
 * once, in the constructor, to prefill the form; nothing here writes them.
 */
#include "features/auth/presentation/SignInViewModel.h"

#include "core/diagnostics/ErrorHooks.h"
#include "core/i18n/Texts.h"
#include "core/storage/PreferenceStore.h"
#include "core/utils/Validators.h"
#include "features/auth/application/AuthBloc.h"
#include "features/auth/domain/SessionPreferences.h"

namespace kestrow {

SignInViewModel::SignInViewModel(std::shared_ptr<AuthBloc> bloc, PreferenceStore& preferences,
                                 Navigator navigator, std::function<void()> checkActiveConnection,
                                 QObject* parent)
    : AuthFormViewModel(std::move(bloc), std::move(navigator), parent)
    , checkActiveConnection_(std::move(checkActiveConnection)) {
    // With no stored choice remember-me counts as on. The last address is prefilled only when it
    // is on, so someone who turned it off starts with an empty field.
    rememberMe_ = preferences.getBool(SessionPreferences::kRememberMe).value_or(true);
    if (rememberMe_ && email_.isEmpty())
        email_ = preferences.getString(SessionPreferences::kLastEmail).value_or(QString());
}

SignInViewModel::~SignInViewModel() = default;

// An unchanged value returns before the signal, which keeps a two-way binding from QML from
// looping.
void SignInViewModel::setEmail(const QString& email) {
    if (email == email_)
        return;
    email_ = email;
    emit emailChanged();
}

void SignInViewModel::setPassword(const QString& password) {
    if (password == password_)
        return;
    password_ = password;
    emit passwordChanged();
}

void SignInViewModel::setRememberMe(bool rememberMe) {
    if (rememberMe == rememberMe_)
        return;
    rememberMe_ = rememberMe;
    emit rememberMeChanged();
}

void SignInViewModel::submit() {
    // validate() stands last because it rewrites the errors and signals them; a closed or loading
    // form keeps the messages it already shows.
    if (isClosed() || loading() || !validate())
        return;
    launch(bloc().loginRequested(email_.trimmed(), password_, rememberMe_));
}

void SignInViewModel::openForgotPassword() {
    if (!isClosed())
        navigator().push(QStringLiteral("/forgot-password"), {});
}

void SignInViewModel::openRegister() {
    if (!isClosed())
        navigator().push(QStringLiteral("/register"), {});
}

void SignInViewModel::onOutcome(const AuthState& state) {
    if (!state.is(AuthState::Kind::Authenticated))
        return;
    // Called without a check for empty, so the constructor must be given a real callable: an empty
    // std::function throws here and the move to the home page would not follow.
    checkActiveConnection_();
    navigator().go(QStringLiteral("/home"), {});
}

bool SignInViewModel::validate() {
    const AppL10n& texts = *Texts::instance().current();
    const QString email = email_.trimmed();
    emailError_ = email.isEmpty()               ? texts.emailRequired()
                  : !Validators::isEmail(email) ? texts.enterValidEmail()
                                                : QString();
    // Measured on the untrimmed text, since that is what gets sent: five characters are refused,
    // six pass, and spaces count.
    passwordError_ = password_.isEmpty()    ? texts.passwordRequired()
                     : password_.size() < 6 ? texts.passwordMin6()
                                            : QString();
    emit errorsChanged();
    return emailError_.isEmpty() && passwordError_.isEmpty();
}

} // namespace kestrow
