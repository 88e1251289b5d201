// What the helper lets an engine start with. The engine files come from a folder the client's user can
// write, and partly from the backend through the client, while the engine runs with network privileges:
// only the shapes the client itself writes pass. A refusal names the member at fault, never a value.
#pragma once

#include <string>
#include <string_view>

namespace kestrow::helper {

// Why a "solvane.json" is refused; empty when it is accepted. Accepted: the members log, dns, inbounds,
// outbounds and route; at most one tun inbound, with the options the client gives it; other inbounds only
// of the local proxy types and listening on a loopback address; outbounds of the proxy types, socks,
// direct and block; route rules, final and auto_detect_interface; nowhere an option that names a file.
std::string solvaneConfigRefusal(std::string_view text);

// Why a "nembra.conf" is refused; empty when it is accepted: lines "<setting> = <value>" of the settings
// the client writes, each at most once, with the SOCKS proxy on a loopback address.
std::string nembraProfileRefusal(std::string_view text);

} // namespace kestrow::helper
