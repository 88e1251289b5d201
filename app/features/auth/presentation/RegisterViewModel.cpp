#include "features/auth/presentation/RegisterViewModel.h"

#include "core/consent/ConsentService.h"
#include "core/consent/LegalPages.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/i18n/Texts.h"
#include "core/utils/Validators.h"
#include "core/widgets/MessageBar.h"
#include "features/auth/application/AuthBloc.h"

namespace kestrow {

namespace {

std::optional<QString> unlessBlank(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

} // namespace

RegisterViewModel::RegisterViewModel(std::shared_ptr<AuthBloc> bloc, std::shared_ptr<ConsentService> consent,
                                     Navigator navigator, QObject* parent)
    : PageViewModel(parent)
    , bloc_(std::move(bloc))
    , consent_(std::move(consent))
    , navigator_(std::move(navigator)) {
    connect(bloc_.get(), &AuthBloc::stateChanged, this, &RegisterViewModel::onState);
}

RegisterViewModel::~RegisterViewModel() = default;

void RegisterViewModel::submit() {
    if (isClosed() || loading_ || !validate())
        return;
    if (!acceptTerms_) {
        MessageBar::instance().showError(Texts::instance().current()->agreeToTermsToContinue());
        return;
    }
    consent_->save(shareDiagnostics_);
    submittedEmail_ = email_.trimmed();
    launch(bloc_->registerRequested(submittedEmail_, password_, unlessBlank(firstName_),
                                    unlessBlank(lastName_)));
}

void RegisterViewModel::back() {
    if (!isClosed())
        navigator_.back(QStringLiteral("/login"));
}

void RegisterViewModel::openTerms() {
    LegalPages::open(LegalPages::kTermsPath);
}

void RegisterViewModel::openPrivacy() {
    LegalPages::open(LegalPages::kPrivacyPath);
}

void RegisterViewModel::close() {
    PageViewModel::close();
    bloc_->close();
}

void RegisterViewModel::onState(const AuthState& state) {
    if (isClosed())
        return;
    const bool loading = state.is(AuthState::Kind::Loading);
    if (loading != loading_) {
        loading_ = loading;
        emit loadingChanged();
    }
    if (state.is(AuthState::Kind::RegisterSuccess))
        navigator_.go(QStringLiteral("/verify-email"), submittedEmail_);
    else if (state.is(AuthState::Kind::Error))
        MessageBar::instance().showError(state.message());
}

bool RegisterViewModel::validate() {
    const AppL10n& texts = *Texts::instance().current();
    const QString email = email_.trimmed();
    emailError_ = email.isEmpty()               ? texts.emailRequired()
                  : !Validators::isEmail(email) ? texts.enterValidEmail()
                                                : QString();
    passwordError_ = password_.isEmpty()                        ? texts.passwordRequired()
                     : !Validators::isStrongPassword(password_) ? texts.passwordWeak()
                                                                : QString();
    confirmPasswordError_ = confirmPassword_ != password_ ? texts.passwordsDoNotMatch() : QString();
    emit errorsChanged();
    return emailError_.isEmpty() && passwordError_.isEmpty() && confirmPasswordError_.isEmpty();
}

} // namespace kestrow
