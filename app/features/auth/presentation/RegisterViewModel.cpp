/*
 * Validates the form, stores the consent choice and hands the registration to the session's bloc.
 * submit() does not wait for the answer; it comes back as an AuthState through onOutcome(), which
 * picks the next page.
 */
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

// Turns "  Ann " into "Ann" and "   " into no value, so a blank name is left out rather than sent
// as an empty string.
std::optional<QString> unlessBlank(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

} // namespace

RegisterViewModel::RegisterViewModel(std::shared_ptr<AuthBloc> bloc, std::shared_ptr<ConsentService> consent,
                                     Navigator navigator, QObject* parent)
    : AuthFormViewModel(std::move(bloc), std::move(navigator), parent)
    , consent_(std::move(consent)) {}

RegisterViewModel::~RegisterViewModel() = default;

void RegisterViewModel::submit() {
    if (isClosed() || loading() || !validate())
        return;
    // Checked after the fields, so the message about the terms appears only once the fields
    // themselves pass.
    if (!acceptTerms_) {
        MessageBar::instance().showError(Texts::instance().current()->agreeToTermsToContinue());
        return;
    }
    // Stored before the request goes out, so the choice is kept even if the registration then
    // fails.
    consent_->save(shareDiagnostics_);
    // Kept apart from the field, which can still be edited before the answer arrives; onOutcome()
    // passes this copy to the verification page.
    submittedEmail_ = email_.trimmed();
    launch(bloc().registerRequested(submittedEmail_, password_, unlessBlank(firstName_),
                                    unlessBlank(lastName_)));
}

void RegisterViewModel::back() {
    if (!isClosed())
        navigator().back(QStringLiteral("/login"));
}

void RegisterViewModel::openTerms() {
    LegalPages::open(LegalPages::kTermsPath);
}

void RegisterViewModel::openPrivacy() {
    LegalPages::open(LegalPages::kPrivacyPath);
}

void RegisterViewModel::onOutcome(const AuthState& state) {
    if (state.is(AuthState::Kind::RegisterSuccess))
        navigator().go(QStringLiteral("/verify-email"), submittedEmail_);
    // Only a social sign-in signs in from here.
    else if (state.is(AuthState::Kind::Authenticated))
        navigator().go(QStringLiteral("/home"), {});
}

// Works out all three errors before returning, so the user sees them together, and an empty string
// clears the error of a field that now passes. With both password fields empty only the first
// reports an error, since the two are equal.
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
