/*
 * Reads checked members out of a request's JSON body and writes JSON answers. The getters share
 * one lookup that treats a body that is no object, an absent member and an explicit null alike: a
 * required getter then throws BadRequest, while its optional twin answers nothing. A member that
 * is present with the wrong type throws in both.
 */
#include "Call.h"

namespace devserver {

namespace {

const json* member(const json& body, const char* name) {
    if (!body.is_object())
        return nullptr;
    const auto it = body.find(name);
    return it == body.end() || it->is_null() ? nullptr : &*it;
}

} // namespace

void Call::reply(const json& value, int status) const {
    response.status = status;
    // Bytes that are not valid UTF-8 are written as the replacement character; with its default
    // handler dump would throw here.
    response.set_content(value.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

void Call::fail(int status, const std::string& message) const {
    reply(json{{"statusCode", status}, {"message", message}}, status);
}

std::string Call::text(const char* name) const {
    const json* value = member(body, name);
    if (!value)
        throw BadRequest{std::string("\"") + name + "\" is required"};
    if (!value->is_string())
        throw BadRequest{std::string("\"") + name + "\" must be text"};
    return value->get<std::string>();
}

std::optional<std::string> Call::optionalText(const char* name) const {
    if (!member(body, name))
        return std::nullopt;
    return text(name);
}

bool Call::flag(const char* name) const {
    const json* value = member(body, name);
    if (!value)
        throw BadRequest{std::string("\"") + name + "\" is required"};
    if (!value->is_boolean())
        throw BadRequest{std::string("\"") + name + "\" must be true or false"};
    return value->get<bool>();
}

std::optional<bool> Call::optionalFlag(const char* name) const {
    if (!member(body, name))
        return std::nullopt;
    return flag(name);
}

} // namespace devserver
