#include "features/settings/presentation/tiles/DiagnosticsTile.h"

#include "core/consent/ConsentService.h"
#include "core/diagnostics/ErrorHooks.h"

namespace kestrow {

DiagnosticsTile::DiagnosticsTile(std::shared_ptr<ConsentService> consent, QObject* parent)
    : QObject(parent)
    , consent_(std::move(consent)) {}

bool DiagnosticsTile::value() const {
    return consent_->crashConsent();
}

void DiagnosticsTile::request(bool enabled) {
    // The service stores the choice before it first waits for the backend.
    launch(consent_->setCrashConsent(enabled));
    emit changed();
}

} // namespace kestrow
