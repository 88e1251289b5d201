// The home screen's location pill: whether it shows, what it reads and the protocol badge it carries
// while connected.
#pragma once

#include "features/vpn/application/ConnectionState.h"

#include <QString>

namespace kestrow {

class HomeLocationPill {
public:
    explicit HomeLocationPill(const ConnectionState& state);

    // Hidden while a connect or disconnect is under way, so it cannot start another pick.
    bool visible() const { return visible_; }
    // Green accents and the protocol badge.
    bool connected() const { return connected_; }
    // The node's display location when connected, otherwise "Choose Location" in the current language.
    QString text() const { return text_; }
    // The protocol's name when connected; empty otherwise.
    QString protocolBadge() const { return protocolBadge_; }

private:
    bool visible_ = false;
    bool connected_ = false;
    QString text_;
    QString protocolBadge_;
};

} // namespace kestrow
