// The location screen: the tab and search text the user chose, the rows and smart pick card they see, and
// what picking a node, the smart pick card, a star or the back control does. It owns the screen's own
// server list controller and closes it with the screen.
#pragma once

#include "core/router/Navigator.h"
#include "core/router/PageViewModel.h"
#include "features/vpn/presentation/LocationTabs.h"
#include "features/vpn/presentation/NodeTileModel.h"
#include "features/vpn/presentation/SmartPickCard.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

namespace kestrow {

class ServerListCubit;

class LocationViewModel : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")

    /// The tab shown: 0 all, 1 favourites, 2 recent.
    Q_PROPERTY(int tab READ tab NOTIFY tabChanged)
    /// The search field's text; the all tab lists only the nodes it matches.
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
    /// The tab waits for the catalogue: a progress indicator instead of the rows.
    Q_PROPERTY(bool loading READ loading NOTIFY listChanged)
    /// What the tab says in place of rows when it has none; empty while it has rows or is loading.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY listChanged)
    /// The rows of the tab shown.
    Q_PROPERTY(kestrow::NodeTileModel* nodes READ nodes CONSTANT)
    /// There is a node to suggest, so the smart pick card is shown.
    Q_PROPERTY(bool smartPickShown READ smartPickShown NOTIFY smartPickChanged)
    /// The suggested node's location ("Germany, Frankfurt").
    Q_PROPERTY(QString smartPickLocation READ smartPickLocation NOTIFY smartPickChanged)
    /// The suggested node's load ("34%").
    Q_PROPERTY(QString smartPickLoadText READ smartPickLoadText NOTIFY smartPickChanged)
    /// The colour that rates the suggested node's load.
    Q_PROPERTY(QColor smartPickLoadColor READ smartPickLoadColor NOTIFY smartPickChanged)
    /// The suggested node's load as a share of its capacity, 0 … 1.
    Q_PROPERTY(double smartPickLoadFraction READ smartPickLoadFraction NOTIFY smartPickChanged)

public:
    // Starts a connection: the node the user picked with its protocol, or (autoChoose) none and the
    // backend's choice.
    using ConnectRequest =
        std::function<void(std::optional<QString> nodeId, std::optional<QString> protocol, bool autoChoose)>;

    LocationViewModel(std::shared_ptr<ServerListCubit> cubit, ConnectRequest connect, Navigator navigator,
                      QObject* parent = nullptr);
    ~LocationViewModel() override;

    int tab() const { return int(tab_); }
    QString searchText() const { return searchText_; }
    bool loading() const;
    QString emptyText() const;
    NodeTileModel* nodes() { return &nodes_; }
    bool smartPickShown() const { return smartPick_.has_value(); }
    QString smartPickLocation() const;
    QString smartPickLoadText() const;
    QColor smartPickLoadColor() const;
    double smartPickLoadFraction() const;

    // Out-of-range indexes are ignored.
    Q_INVOKABLE void selectTab(int index);
    Q_INVOKABLE void search(const QString& text);
    Q_INVOKABLE void clearSearch();
    // Connects to the node of the row with this id and returns home; the node is remembered as recently
    // used.
    Q_INVOKABLE void pick(const QString& nodeId);
    // Lets the backend choose the node, forgetting any the user pinned before, and returns home.
    Q_INVOKABLE void pickSmart();
    Q_INVOKABLE void toggleFavorite(const QString& nodeId);
    Q_INVOKABLE void back();

    void close() override;

signals:
    void tabChanged();
    void searchTextChanged();
    void listChanged();
    void smartPickChanged();

private:
    void onState(const ServerListState& state);
    void onLatency(const QString& nodeId);
    void showRows(const ServerListState& previous);
    void showSmartPick();
    void leave();

    std::shared_ptr<ServerListCubit> cubit_;
    ConnectRequest connect_;
    Navigator navigator_;
    // The controller's state the rows were last made from, without its latencies: rows take those from the
    // controller as each arrives, and a copy held here would make the controller copy them all at every
    // result.
    ServerListState shown_;
    LocationTabs::Tab tab_ = LocationTabs::Tab::All;
    QString searchText_;
    NodeTileModel nodes_;
    std::optional<SmartPickCard> smartPick_;
    // A pick or the back control has sent the screen away; a second tap meanwhile must not go on to
    // connect again or leave the screen below.
    bool leaving_ = false;
};

} // namespace kestrow
