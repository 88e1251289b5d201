/*
 * Gates entry to the home screen on accepted terms. Both setters emit changed() only on a real
 * change, and submit() runs its steps once: store the choice, start the backend report, check the
 * connection, navigate.
 */
#include "features/auth/presentation/ConsentViewModel.h"

#include "core/consent/ConsentService.h"
#include "core/consent/LegalPages.h"
#include "core/diagnostics/ErrorHooks.h"

namespace kestrow {

ConsentViewModel::ConsentViewModel(std::shared_ptr<ConsentService> consent, Navigator navigator,
                                   std::function<void()> checkActiveConnection, QObject* parent)
    : PageViewModel(parent)
    , consent_(std::move(consent))
    , navigator_(std::move(navigator))
    , checkActiveConnection_(std::move(checkActiveConnection)) {}

void ConsentViewModel::setAcceptTerms(bool value) {
    if (value == acceptTerms_)
        return;
    acceptTerms_ = value;
    emit changed();
}

void ConsentViewModel::setShareDiagnostics(bool value) {
    if (value == shareDiagnostics_)
        return;
    shareDiagnostics_ = value;
    emit changed();
}

void ConsentViewModel::submit() {
    if (isClosed() || !canContinue())
        return;
    // Nothing sets this back to false, so canContinue() stays false and a second press cannot
    // store or navigate again.
    saving_ = true;
    emit changed();
    // A consent that could not be stored is asked for again at the next start; this run goes on.
    consent_->save(shareDiagnostics_);
    // Launched rather than awaited, so a slow backend does not hold up the way to the home screen.
    launch(consent_->syncToBackend());
    checkActiveConnection_();
    navigator_.go(QStringLiteral("/home"), {});
}

void ConsentViewModel::openTerms() {
    LegalPages::open(LegalPages::kTermsPath);
}

void ConsentViewModel::openPrivacy() {
    LegalPages::open(LegalPages::kPrivacyPath);
}

} // namespace kestrow
