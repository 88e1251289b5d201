// What kestrow-vpnhost writes, for tests that drive it through VpnHostProcess: status events, and
// EXPECT_LINE, which wants the next line to be exactly the given JSON and says what came instead.
#pragma once

#include "VpnHostProcess.h"

#include <QString>
#include <QTest>
#include <string>

namespace kestrow::testing {

inline nlohmann::ordered_json statusEvent(const std::string& status,
                                          const nlohmann::ordered_json& error = nullptr) {
    return {{"channel", "com.harbex/vpn/events"}, {"event", {{"error", error}, {"status", status}}}};
}

} // namespace kestrow::testing

#define EXPECT_LINE(host, ...)                                                                               \
    do {                                                                                                     \
        const auto line = (host).next();                                                                     \
        const nlohmann::ordered_json wanted = (__VA_ARGS__);                                                 \
        QVERIFY2(line&&* line == wanted,                                                                     \
                 qPrintable(QString::fromStdString("got " + (line ? line->dump() : std::string("nothing")) + \
                                                   ", wanted " + wanted.dump())));                           \
    } while (false)
