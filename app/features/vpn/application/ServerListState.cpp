#include "ServerListState.h"

namespace kestrow {

namespace {

// Whether text, lower-cased, contains needle (already lower-cased). Search runs over every node at each
// keystroke, so text that is plain ASCII — nearly all of it — is compared in place instead of copied
// lower-cased; lower-casing ASCII gives ASCII, so both ways agree.
bool loweredContains(const QString& text, const QString& needle) {
    const QChar* const begin = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (begin[i].unicode() >= 0x80)
            return text.toLower().contains(needle);
    }
    const qsizetype length = needle.size();
    const QChar* const wanted = needle.constData();
    for (qsizetype start = 0; start + length <= size; ++start) {
        qsizetype matched = 0;
        while (matched < length) {
            char16_t c = begin[start + matched].unicode();
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + (u'a' - u'A'));
            if (c != wanted[matched].unicode())
                break;
            ++matched;
        }
        if (matched == length)
            return true;
    }
    return false;
}

} // namespace

ServerListState ServerListState::copyWith(Changes changes) const {
    ServerListState next = *this;
    if (changes.status)
        next.status = *changes.status;
    if (changes.nodes)
        next.nodes = std::move(*changes.nodes);
    if (changes.recents)
        next.recents = std::move(*changes.recents);
    if (changes.favorites)
        next.favorites = std::move(*changes.favorites);
    if (changes.recommended)
        next.recommended = std::move(*changes.recommended);
    if (changes.query)
        next.query = std::move(*changes.query);
    if (changes.pings)
        next.pings = std::move(*changes.pings);
    return next;
}

QList<VpnNode> ServerListState::filtered() const {
    if (query.isEmpty())
        return nodes;
    // Lower-cased containment rather than Qt's case folding, which treats a few letters (İ, ẞ) otherwise.
    const QString needle = query.toLower();
    QList<VpnNode> matches;
    for (const VpnNode& node : nodes) {
        if (loweredContains(node.countryName(), needle) || loweredContains(node.name(), needle) ||
            (node.city() && loweredContains(*node.city(), needle)))
            matches << node;
    }
    return matches;
}

std::optional<VpnNode> ServerListState::fastest() const {
    std::optional<qsizetype> best;
    qint64 bestPing = kNoBetterThan;
    for (qsizetype place = 0; place < nodes.size(); ++place) {
        const auto ping = pings.constFind(nodes[place].id());
        if (ping == pings.cend() || !ping->has_value())
            continue;
        if (**ping < bestPing) {
            bestPing = **ping;
            best = place;
        }
    }
    return fastestOr(best);
}

std::optional<VpnNode> ServerListState::fastestOr(std::optional<qsizetype> fastestPlace) const {
    if (fastestPlace)
        return nodes[*fastestPlace];
    if (recommended)
        return recommended;
    if (!nodes.isEmpty())
        return nodes.first();
    return std::nullopt;
}

} // namespace kestrow
