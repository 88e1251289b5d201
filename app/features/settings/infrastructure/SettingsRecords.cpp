/*
 * Turns the backend's JSON answers into device and session records. Both readers first pick the
 * list out of the answer, then pass it to one shared loop that reads each entry through a
 * JsonReader. Defaults for absent members are filled in here, so callers get either complete
 * records or an exception.
 */
#include "SettingsRecords.h"

#include "core/utils/JsonReader.h"
#include "features/settings/domain/UserAgentLabel.h"

namespace kestrow {

namespace {

using json = nlohmann::ordered_json;

// An object without "data" is returned whole, and entriesOf then rejects it as not a list. The
// result refers into answer and must not outlive it.
const json& listIn(const json& answer) {
    if (answer.is_object())
        return answer.contains("data") ? answer["data"] : answer;
    return answer;
}

template <typename Entry, typename Read>
QList<Entry> entriesOf(const json& list, const char* what, Read read) {
    if (!list.is_array())
        throw JsonDecodeError(std::string(what) + " is not a list");
    QList<Entry> entries;
    for (const json& entry : list)
        entries << read(JsonReader(entry, what));
    return entries;
}

// With an offset, 2024-05-01T10:00:00+02:00 becomes 08:00 UTC; the same text without one stays
// 10:00 local time.
QDateTime dateTimeFrom(const QString& text) {
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        throw JsonDecodeError("a session's createdAt is not an ISO-8601 date-time");
    // A zone or an offset makes it a UTC time; without one it is a local time.
    return parsed.timeSpec() == Qt::LocalTime ? parsed : parsed.toUTC();
}

} // namespace

QList<Device> devicesFromJson(const json& answer) {
    return entriesOf<Device>(listIn(answer), "a device", [](const JsonReader& reader) {
        return Device{.id = reader.requiredText("id"),
                      .name = reader.optionalText("name").value_or(QStringLiteral("Unknown Device")),
                      .platform = reader.optionalText("platform").value_or(QStringLiteral("unknown")),
                      .isCurrent = reader.optionalBool("isCurrent").value_or(false)};
    });
}

QList<UserSession> sessionsFromJson(const json& answer) {
    const json& list = listIn(answer);
    // Has to come before entriesOf, which throws on null. Both a null answer and {"data": null}
    // end here.
    if (list.is_null())
        return {};
    return entriesOf<UserSession>(list, "a session", [](const JsonReader& reader) {
        const std::optional<QString> deviceName = reader.optionalText("deviceName");
        const std::optional<bool> isCurrent = reader.optionalBool("isCurrent");
        // "isCurrent" wins when present, even when false; "current" counts only without it.
        return UserSession{
            .id = reader.requiredText("id"),
            .deviceName =
                deviceName ? *deviceName : userAgentLabel(reader.optionalText("userAgent").value_or("")),
            .createdAt = dateTimeFrom(reader.requiredText("createdAt")),
            .isCurrent = isCurrent ? *isCurrent : reader.optionalBool("current").value_or(false)};
    });
}

} // namespace kestrow
