// The kinds of network connection the platform reports as active.
#pragma once

#include <QList>
#include <QMetaType>

namespace kestrow {

enum class NetworkKind { Wifi, Ethernet, Mobile, Other };

} // namespace kestrow

Q_DECLARE_METATYPE(QList<kestrow::NetworkKind>)
