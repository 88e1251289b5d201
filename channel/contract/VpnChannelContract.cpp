// The status words of the VPN channel.
#include "VpnChannelContract.h"

namespace kestrow::channel::vpn {

// No default branch: the compiler names a status left without its word.
QString statusWord(TunnelStatus status) {
    switch (status) {
    case TunnelStatus::Idle:
        return QStringLiteral("idle");
    case TunnelStatus::Preparing:
        return QStringLiteral("preparing");
    case TunnelStatus::Connecting:
        return QStringLiteral("connecting");
    case TunnelStatus::Connected:
        return QStringLiteral("connected");
    case TunnelStatus::Disconnecting:
        return QStringLiteral("disconnecting");
    case TunnelStatus::Disconnected:
        return QStringLiteral("disconnected");
    case TunnelStatus::Failed:
        return QStringLiteral("failed");
    }
    Q_UNREACHABLE();
}

std::optional<TunnelStatus> tunnelStatusFromWord(QStringView word) {
    for (const TunnelStatus status : kEveryTunnelStatus) {
        if (word == statusWord(status))
            return status;
    }
    return std::nullopt;
}

} // namespace kestrow::channel::vpn
