// Fuzz target for the backend's connection answers: a body read as the transport reads JSON goes through
// the grant decoder and on into the tunnel configuration, through the active-record reader and through the
// stale-record check of a refused connect. Decoding may refuse with the errors these readers declare; any
// other exception escapes and counts as a crash. What is built must carry the grant's server unchanged,
// and a stale record's id must be safe to put into a request path.
#include "core/utils/JsonReader.h"
#include "core/utils/JsonText.h"
#include "features/vpn/domain/VpnConfigBuilder.h"
#include "features/vpn/infrastructure/ConnectionAnswers.h"

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

using namespace kestrow;
using json = nlohmann::ordered_json;

namespace {

[[noreturn]] void fail(const char* what, const QString& detail) {
    std::fprintf(stderr, "grant-fuzzer: %s\n%s\n", what, detail.toUtf8().constData());
    __builtin_trap();
}

void checkServerKept(const json& terms, const QString& config) {
    const json built = json::parse(config.toStdString(), nullptr, /*allow_exceptions=*/false);
    if (!built.is_object())
        fail("the tunnel configuration is not a JSON object:", config);
    const json& proxy = built.at("outbounds").at(0);
    if (proxy.at("server") != terms.at("serverAddress") || proxy.at("server_port") != terms.at("serverPort"))
        fail("the proxy does not go to the granted server:", config);
}

void checkGrant(const json& answer) {
    std::optional<ConnectionGrant> grant;
    try {
        grant = grantFromJson(answer);
    } catch (const JsonDecodeError&) {
        return;
    }
    for (const bool adBlocking : {false, true}) {
        try {
            const QString config = VpnConfigBuilder::buildTunnelConfig(*grant, adBlocking);
            if (grant->node.protocol() != QStringLiteral("nembra"))
                checkServerKept(grant->terms, config);
        } catch (const VpnConfigFailure&) {
        } catch (const std::runtime_error&) {
            // A stealth grant without its client profile.
        }
    }
}

void checkStaleRecord(const json& body) {
    const std::optional<QString> id = staleConnectionIdIn(body);
    if (!id)
        return;
    for (const QChar c : *id)
        if (!(c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u'-'))
            fail("a stale record's id holds more than hex digits and dashes:", *id);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const json answer = parseJsonText(QByteArrayView(data, qsizetype(size)));
    if (answer.is_discarded())
        return 0;
    checkGrant(answer);
    // The active record is read only when the answer is an object; its reader never refuses one.
    if (answer.is_object())
        recordedConnectionFromJson(answer);
    checkStaleRecord(answer);
    return 0;
}
