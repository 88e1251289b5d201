/*
 * Derives a node's display text, load and equality from its fields without changing them.
 */
#include "VpnNode.h"

#include <algorithm>

namespace kestrow {

QString VpnNode::displayLocation() const {
    if (!fields_.city)
        return fields_.countryName;
    return fields_.countryName + QStringLiteral(", ") + *fields_.city;
}

double VpnNode::loadPercent() const {
    // Keeps the division below from meeting a zero or negative capacity.
    if (fields_.maxConnections < 1)
        return 0;
    const double percent = double(fields_.currentConnections) / double(fields_.maxConnections) * 100.0;
    // 600 connections on a capacity of 500 come to 120 and are reported as 100.
    return std::clamp(percent, 0.0, 100.0);
}

bool VpnNode::operator==(const VpnNode& other) const {
    return fields_.id == other.fields_.id && fields_.country == other.fields_.country &&
           fields_.protocol == other.fields_.protocol && fields_.finalScore == other.fields_.finalScore;
}

} // namespace kestrow
