// What the home screen's dial and the texts around it show for a connection state, and what a tap on the
// dial asks for. Failed and Preparing look exactly like Idle: the dial only tells protected, busy or not.
#pragma once

#include "core/widgets/ProtectionStatus.h"
#include "features/vpn/application/ConnectionState.h"

#include <QColor>
#include <QString>

namespace kestrow {

class AppL10n;

class HomeDial {
public:
    enum class TapAction { None, Connect, Disconnect };
    // What the dial tells, the same reading the root view's status line gives.
    using Reading = ProtectionStatus::Reading;

    static Reading readingOf(const ConnectionState& state);

    static QColor protectedColor() { return QColor::fromRgba(0xFF00FF87); }
    static QColor busyColor() { return QColor::fromRgba(0xFFFFB800); }
    static QColor exposedColor() { return QColor::fromRgba(0xFFFF2D55); }

    HomeDial(const ConnectionState& state, const AppL10n& texts);

    // The tunnel is up.
    bool connected() const { return connected_; }
    // A connect is under way, including a server switch whose new grant is not up yet.
    bool connecting() const { return connecting_; }
    bool disconnecting() const { return disconnecting_; }
    // While busy the dial ignores taps.
    bool busy() const { return connecting_ || disconnecting_; }

    QColor color() const;
    // "PROTECTED", "CONNECTING…", "DISCONNECTING…" or "EXPOSED" in the current language.
    QString statusLabel() const { return statusLabel_; }
    // The text along the dial's rim; empty when connected, where there is none.
    QString hint() const { return hint_; }
    // Under the status label when not connected; empty when connected, where the timer stands instead.
    QString exposedNotice() const { return exposedNotice_; }

    // Where the gauge's fill settles, 0 … 1. With reduced motion nothing moves, so the busy half-fill,
    // which only means "in motion", is dropped.
    double gaugeFill(bool reduceMotion) const;
    // Opacity of the brand animation in the dial's centre.
    double brandOpacity() const;

    TapAction tapAction() const;

private:
    bool connected_ = false;
    bool connecting_ = false;
    bool disconnecting_ = false;
    QString statusLabel_;
    QString hint_;
    QString exposedNotice_;
};

} // namespace kestrow
