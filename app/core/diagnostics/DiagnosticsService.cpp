#include "DiagnosticsService.h"

namespace kestrow {

namespace {

bool collectionEnabled = false;

} // namespace

void DiagnosticsService::reportBackend(const QString&, const QString&, const std::optional<QString>&) {}

void DiagnosticsService::report(const QString&, const QString&, const QString&) {}

void DiagnosticsService::setCollectionEnabled(bool enabled) {
    collectionEnabled = enabled;
}

bool DiagnosticsService::isCollectionEnabled() {
    return collectionEnabled;
}

} // namespace kestrow
