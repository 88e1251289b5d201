#include "DiagnosticsService.h"

namespace kestrow {

void DiagnosticsService::reportBackend(const QString&, const QString&, const std::optional<QString>&) {}

void DiagnosticsService::report(const QString&, const QString&, const QString&) {}

} // namespace kestrow
