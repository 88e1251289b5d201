// The domains the ad-block rule sends to the block outbound: advertising networks and exchanges,
// analytics, attribution and session-recording services, and in-browser crypto-mining hosts. The list is
// built in and the same for every connection, so it can be reviewed in one place.
#pragma once

#include <span>
#include <string_view>

namespace kestrow {

// Lower-case domain suffixes without a leading dot, each listed once. An entry matches the domain itself
// and every name below it, so a parent is listed instead of its subdomains wherever the whole parent
// serves ads or tracking.
std::span<const std::string_view> adBlockDomainSuffixes();

} // namespace kestrow
