#include "DiagnosticsService.h"

namespace kestrow {

void DiagnosticsService::reportBackend(const QString&, const QString&, const std::optional<QString>&) {}

} // namespace kestrow
