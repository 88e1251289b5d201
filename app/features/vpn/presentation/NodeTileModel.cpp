// The location list's rows and the smallest change that turns one set of rows into the next.
#include "NodeTileModel.h"

namespace kestrow {

namespace {

using Role = NodeTileModel::Role;

// The roles whose values differ between two tiles of the same row, judged on what they are computed
// from, so that no text is formatted for a row nobody looks at.
QList<int> changedRoles(const NodeTile& before, const NodeTile& after) {
    // The id is not compared: both callers of update() pair tiles that share one.
    const VpnNode& was = before.node();
    const VpnNode& is = after.node();
    QList<int> roles;
    if (was.country() != is.country())
        roles << Role::FlagRole;
    if (was.countryName() != is.countryName())
        roles << Role::TitleRole;
    if (was.protocol() != is.protocol())
        roles << Role::ProtocolBadgeRole;
    // These three fields decide the subtitle together: a node that turns dedicated swaps its city
    // for its address. A change in any of them announces all three roles, even where the visible
    // text stays the same.
    if (was.isDedicated() != is.isDedicated() || was.ipAddress() != is.ipAddress() || was.city() != is.city())
        roles << Role::DedicatedRole << Role::SubtitleRole << Role::SubtitleIsAddressRole;
    // Probing is compared as well because an answer without a latency leaves latency() empty
    // before and after, and only the spinner's end tells the two tiles apart.
    if (before.probing() != after.probing() || before.latency() != after.latency())
        roles << Role::ProbingRole << Role::HasLatencyRole << Role::LatencyTextRole << Role::LatencyColorRole;
    if (before.loadPercent() != after.loadPercent())
        roles << Role::LoadTextRole << Role::LoadColorRole << Role::LoadFractionRole;
    if (before.favorite() != after.favorite())
        roles << Role::FavoriteRole;
    return roles;
}

} // namespace

// A flat list: a valid parent is itself a row and has no children.
int NodeTileModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant NodeTileModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes that are invalid, out of range or from another model, so the row lookup
    // below stays in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const NodeTile& tile = rows_[index.row()].tile;
    switch (role) {
    case IdRole:
        return tile.node().id();
    case FlagRole:
        return tile.flag();
    case TitleRole:
        return tile.title();
    case ProtocolBadgeRole:
        return tile.protocolBadge();
    case DedicatedRole:
        return tile.dedicatedBadge();
    case SubtitleRole:
        return tile.subtitle();
    case SubtitleIsAddressRole:
        return tile.showsAddress();
    case ProbingRole:
        return tile.probing();
    case HasLatencyRole:
        return tile.latency().has_value();
    case LatencyTextRole:
        return tile.latencyText();
    case LatencyColorRole:
        return tile.latencyColor();
    case LoadTextRole:
        return tile.loadText();
    case LoadColorRole:
        return tile.loadColor();
    case LoadFractionRole:
        return tile.loadPercent() / 100.0;
    case FavoriteRole:
        return tile.favorite();
    default:
        return {};
    }
}

QHash<int, QByteArray> NodeTileModel::roleNames() const {
    return {
        {IdRole, "nodeId"},
        {FlagRole, "flag"},
        {TitleRole, "title"},
        {ProtocolBadgeRole, "protocolBadge"},
        {DedicatedRole, "dedicated"},
        {SubtitleRole, "subtitle"},
        {SubtitleIsAddressRole, "subtitleIsAddress"},
        {ProbingRole, "probing"},
        {HasLatencyRole, "hasLatency"},
        {LatencyTextRole, "latencyText"},
        {LatencyColorRole, "latencyColor"},
        {LoadTextRole, "loadText"},
        {LoadColorRole, "loadColor"},
        {LoadFractionRole, "loadFraction"},
        {FavoriteRole, "favorite"},
    };
}

void NodeTileModel::reset(const QList<VpnNode>& nodes, const ServerListState& state) {
    beginResetModel();
    rows_ = rowsOf(nodes, state);
    // Rebuilt before the reset ends, so whoever reacts to it already finds the new rows through
    // node().
    reindex();
    endResetModel();
}

// Removes unwanted rows first, then walks the wanted order. From A B C D to A D E B: C is removed,
// leaving A B D; A stays; D moves up to place 1, giving A D B; E is inserted at 2; B already
// stands at 3. Keys are unique within each list, which lets the sets stand for rows.
void NodeTileModel::show(const QList<VpnNode>& nodes, const ServerListState& state) {
    const QList<Row> next = rowsOf(nodes, state);
    QSet<Key> wanted;
    for (const Row& row : next)
        wanted.insert(row.key);

    // From the end, so the row numbers still to be looked at stay as they are.
    for (qsizetype end = rows_.size(); end > 0;) {
        if (wanted.contains(rows_[end - 1].key)) {
            --end;
            continue;
        }
        // Widens to the whole run of unwanted neighbours, so they leave in one removal.
        qsizetype start = end - 1;
        while (start > 0 && !wanted.contains(rows_[start - 1].key))
            --start;
        beginRemoveRows({}, int(start), int(end - 1));
        rows_.remove(start, end - start);
        endRemoveRows();
        end = start;
    }

    // Every row left is wanted somewhere; walking the wanted order, each place either already holds its
    // row, gets it moved up from further down, or receives new rows.
    QSet<Key> waiting;
    for (const Row& row : std::as_const(rows_))
        waiting.insert(row.key);
    // Before each pass, the rows above this place already match the wanted order, and waiting
    // holds the keys of the rows from here down. That set tells a row to move from a new one
    // without a search.
    for (qsizetype at = 0; at < next.size();) {
        const Key& key = next[at].key;
        if (at < rows_.size() && rows_[at].key == key) {
            update(int(at), next[at].tile);
            waiting.remove(key);
            ++at;
            continue;
        }
        if (waiting.contains(key)) {
            // The search needs no bounds check: a waiting key has a row at or below this place,
            // and the row here was just found to be another.
            qsizetype from = at + 1;
            while (rows_[from].key != key)
                ++from;
            beginMoveRows({}, int(from), int(from), {}, int(at));
            rows_.move(from, at);
            endMoveRows();
            // The place is not advanced: the next pass finds the moved row here, updates its tile
            // and takes its key out of waiting.
            continue;
        }
        qsizetype end = at;
        // Advances at least once, since the key at this place is not waiting, so the inserted
        // range is never empty.
        while (end < next.size() && !waiting.contains(next[end].key))
            ++end;
        beginInsertRows({}, int(at), int(end - 1));
        rows_ = rows_.first(at) + next.sliced(at, end - at) + rows_.sliced(at);
        endInsertRows();
        at = end;
    }
    reindex();
}

// An id without a row yields an empty list and is skipped; one listed twice updates both rows.
// Each tile is rebuilt from the node its row already holds, so no row moves and the index stays
// valid.
void NodeTileModel::refreshLatencies(const QSet<QString>& nodeIds, const ServerListState& state) {
    for (const QString& id : nodeIds) {
        for (const int row : rowsById_.value(id))
            update(row, NodeTile(rows_[row].tile.node(), state));
    }
}

std::optional<VpnNode> NodeTileModel::node(const QString& id) const {
    const auto found = rowsById_.constFind(id);
    if (found == rowsById_.cend())
        return std::nullopt;
    // The lists in the index are never empty and run in ascending order, so the first entry is the
    // topmost row.
    return rows_[found->first()].tile.node();
}

QList<NodeTileModel::Row> NodeTileModel::rowsOf(const QList<VpnNode>& nodes, const ServerListState& state) {
    QList<Row> rows;
    rows.reserve(nodes.size());
    QHash<QString, int> seen;
    for (const VpnNode& node : nodes) {
        // Counts from 0 per id: ids a, b, a give the keys (a, 0), (b, 0) and (a, 1).
        const int occurrence = seen[node.id()]++;
        rows.append(Row{{node.id(), occurrence}, NodeTile(node, state)});
    }
    return rows;
}

void NodeTileModel::update(int row, NodeTile tile) {
    const QList<int> roles = changedRoles(rows_[row].tile, tile);
    // Stored even when no role differs, because the node may have changed in a field no row shows,
    // and node() hands out the stored one. The comparison must come first, as it needs the old
    // tile.
    rows_[row].tile = std::move(tile);
    // An empty role list in dataChanged would mean that every role changed, so nothing is emitted
    // here.
    if (roles.isEmpty())
        return;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, roles);
}

void NodeTileModel::reindex() {
    rowsById_.clear();
    for (int row = 0; row < rows_.size(); ++row)
        rowsById_[rows_[row].tile.node().id()].append(row);
}

} // namespace kestrow
