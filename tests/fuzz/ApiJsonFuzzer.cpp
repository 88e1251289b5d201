// Fuzz target for the models that read the backend's JSON answers: a body read as the transport reads
// JSON goes through every decoder, and the raw body through the masking the log applies to it. A decoder
// may refuse with JsonDecodeError; any other exception escapes and counts as a crash. A node must read
// back from its stored form as it was, and masking what is already masked must change nothing.
#include "core/network/LogMask.h"
#include "core/utils/JsonReader.h"
#include "core/utils/JsonText.h"
#include "features/auth/infrastructure/AuthTokensModel.h"
#include "features/auth/infrastructure/UserModel.h"
#include "features/settings/domain/PersonalDataExport.h"
#include "features/settings/infrastructure/SettingsRecords.h"
#include "features/support/domain/AgentStatus.h"
#include "features/support/domain/ChatThread.h"
#include "features/support/domain/SupportTicket.h"
#include "features/vpn/infrastructure/VpnNodeModel.h"

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

using namespace kestrow;
using json = nlohmann::ordered_json;

namespace {

[[noreturn]] void fail(const char* what, const QString& detail) {
    std::fprintf(stderr, "api-json-fuzzer: %s\n%s\n", what, detail.toUtf8().constData());
    __builtin_trap();
}

template <typename Decode>
void decode(Decode decoder) {
    try {
        decoder();
    } catch (const JsonDecodeError&) {
    }
}

bool sameStoredNode(const VpnNode& a, const VpnNode& b) {
    return a.id() == b.id() && a.name() == b.name() && a.country() == b.country() &&
           a.countryName() == b.countryName() && a.city() == b.city() && a.protocol() == b.protocol() &&
           a.finalScore() == b.finalScore() && a.currentConnections() == b.currentConnections() &&
           a.maxConnections() == b.maxConnections() && a.isFeatured() == b.isFeatured() &&
           a.tags() == b.tags();
}

void checkStoredNode(const json& answer) {
    const VpnNodeModel node = VpnNodeModel::fromJson(answer);
    const QString stored = node.toJsonText();
    if (!sameStoredNode(node, VpnNodeModel::fromJsonText(stored)))
        fail("a node reads back from its stored form changed:", stored);
}

void checkMask(const QByteArray& body, bool isJson) {
    const QString masked = maskedForLog(body);
    if (isJson && maskedForLog(masked.toUtf8()) != masked)
        fail("masking a masked body changed it:", masked);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const json answer = parseJsonText(body);
    checkMask(body, !answer.is_discarded());
    if (answer.is_discarded())
        return 0;
    decode([&] { UserModel::fromJson(answer); });
    decode([&] { AuthTokensModel::fromJson(answer); });
    decode([&] { checkStoredNode(answer); });
    decode([&] { devicesFromJson(answer); });
    decode([&] { sessionsFromJson(answer); });
    decode([&] { ChatThread::fromJson(answer); });
    decode([&] { AgentStatus::fromJson(answer); });
    SupportTicket::listFromJson(answer);
    personalDataExportText(answer);
    return 0;
}
