// The rows of the location screen's list as QML reads them: one node tile per row. Rows are kept and
// updated where they stand, so a list of thousands of nodes whose latencies arrive one by one neither
// jumps nor loses its scroll position; only a new set of rows (another tab) starts the list afresh.
#pragma once

#include "features/vpn/presentation/NodeTile.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <utility>

namespace kestrow {

class NodeTileModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the location screen's view model")

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        FlagRole,
        TitleRole,
        ProtocolBadgeRole,
        DedicatedRole,
        SubtitleRole,
        SubtitleIsAddressRole,
        ProbingRole,
        HasLatencyRole,
        LatencyTextRole,
        LatencyColorRole,
        LoadTextRole,
        LoadColorRole,
        LoadFractionRole,
        FavoriteRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces every row at once: the list starts again from its top.
    void reset(const QList<VpnNode>& nodes, const ServerListState& state);
    // Shows these nodes, in this order: rows that stay keep their place (moved only when the order asks
    // for it) and announce only what changed in them; the others are removed or inserted.
    void show(const QList<VpnNode>& nodes, const ServerListState& state);
    // Only the latencies of these node ids changed: their rows, in whatever place, read them again.
    void refreshLatencies(const QSet<QString>& nodeIds, const ServerListState& state);

    // The node of the first row with this id; none when no row shows it.
    std::optional<VpnNode> node(const QString& id) const;

private:
    // The id, and which of the rows with that id this is: a dedicated node may be listed a second time in
    // the catalogue under the same id.
    using Key = std::pair<QString, int>;

    struct Row {
        Key key;
        NodeTile tile;
    };

    static QList<Row> rowsOf(const QList<VpnNode>& nodes, const ServerListState& state);
    void update(int row, NodeTile tile);
    void reindex();

    QList<Row> rows_;
    // Node id → the rows showing it.
    QHash<QString, QList<int>> rowsById_;
};

} // namespace kestrow
