// What the stealth panel under the home screen's dial shows: present only while the connection runs over
// the stealth protocol, in its engaging mode until the tunnel reports up and in its active mode after.
#pragma once

#include "features/vpn/application/ConnectionState.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kestrow {

struct NembraStealthPanelContent {
    // The tunnel is up; otherwise the stealth tunnel is still being set up.
    bool active = false;
    // Filled shield when active, outlined while engaging.
    bool filledShield = false;
    QString title;
    QString tag;
    QString subtitle;
    // The scan bar's highlight as a share of the bar's width, and its sweep speed relative to the panel's
    // 3-second animation cycle.
    double scanHighlightWidth = 0;
    double scanSpeed = 0;
    // Shown with a check mark each, in both modes.
    QStringList chips;

    // None when the panel takes no space: any state but Connected, or a connection over another protocol.
    static std::optional<NembraStealthPanelContent> forState(const ConnectionState& state);

    bool operator==(const NembraStealthPanelContent&) const = default;
};

} // namespace kestrow
