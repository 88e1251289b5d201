/*
 * Searches a plain list from the front, and set keeps one entry per name: setting "accept" after
 * "Accept" changes the value but keeps the first spelling and position.
 */
#include "HttpHeaders.h"

namespace kestrow {

namespace {

bool sameName(const QByteArray& a, const QByteArray& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

void HttpHeaders::set(const QByteArray& name, const QByteArray& value) {
    for (Entry& entry : entries_) {
        if (sameName(entry.first, name)) {
            entry.second = value;
            return;
        }
    }
    entries_.append({name, value});
}

void HttpHeaders::remove(const QByteArray& name) {
    entries_.removeIf([&](const Entry& entry) { return sameName(entry.first, name); });
}

QByteArray HttpHeaders::value(const QByteArray& name) const {
    for (const Entry& entry : entries_) {
        if (sameName(entry.first, name))
            return entry.second;
    }
    // An absent header reads the same as one with an empty value; contains tells them apart.
    return {};
}

bool HttpHeaders::contains(const QByteArray& name) const {
    return std::any_of(entries_.cbegin(), entries_.cend(),
                       [&](const Entry& entry) { return sameName(entry.first, name); });
}

} // namespace kestrow
