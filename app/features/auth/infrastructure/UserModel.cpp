/*
 * Fills User::Fields from a JSON object member by member and builds a user only when each required
 * one could be read.
 */
#include "UserModel.h"

#include "core/utils/JsonReader.h"

namespace kestrow {

UserModel UserModel::fromJson(const nlohmann::ordered_json& object) {
    const JsonReader reader(object, "a user");
    User::Fields fields;
    fields.id = reader.requiredText("id");
    fields.email = reader.requiredText("email");
    fields.username = reader.optionalText("username");
    fields.firstName = reader.optionalText("firstName");
    fields.lastName = reader.optionalText("lastName");
    // Assigned only when present, so the defaults of User::Fields stand otherwise; emailVerified
    // and status work alike.
    if (auto role = reader.optionalText("role"))
        fields.role = *role;
    if (auto verified = reader.optionalBool("emailVerified"))
        fields.emailVerified = *verified;
    if (auto status = reader.optionalText("status"))
        fields.status = *status;
    const QString createdAt = reader.requiredText("createdAt");
    fields.createdAt = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
    // fromString reports unreadable text by an invalid date-time instead of throwing.
    if (!fields.createdAt.isValid())
        throw JsonDecodeError("a user: member \"createdAt\" is not an ISO-8601 date-time");
    return UserModel(User(std::move(fields)));
}

} // namespace kestrow
