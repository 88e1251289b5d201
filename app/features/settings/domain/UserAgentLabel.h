// The label a session without a device name is listed under, made from its user agent.
#pragma once

#include <QString>

namespace kestrow {

// The first matching kind wins: this application's own clients, then iPad, iPhone, Android, Edge, Chrome,
// Firefox and Safari — Edge's agent also names Chrome and Safari, Chrome's names Safari —, then any other
// agent as a web browser; "Unknown device" for a blank one.
QString userAgentLabel(const QString& userAgent);

} // namespace kestrow
