// The location screen's state and actions over its own server list controller.
#include "features/vpn/presentation/LocationViewModel.h"

#include "core/diagnostics/ErrorHooks.h"
#include "core/i18n/Texts.h"
#include "features/vpn/application/ServerListCubit.h"

#include <QDebug>

namespace kestrow {

namespace {

ServerListState withoutLatencies(ServerListState state) {
    state.pings.clear();
    return state;
}

bool sameCard(const std::optional<SmartPickCard>& a, const std::optional<SmartPickCard>& b) {
    if (!a || !b)
        return a.has_value() == b.has_value();
    return a->location() == b->location() && a->loadPercent() == b->loadPercent();
}

} // namespace

LocationViewModel::LocationViewModel(std::shared_ptr<ServerListCubit> cubit, ConnectRequest connect,
                                     Navigator navigator, QObject* parent)
    : PageViewModel(parent)
    , cubit_(std::move(cubit))
    , connect_(std::move(connect))
    , navigator_(std::move(navigator))
    , shown_(withoutLatencies(cubit_->state())) {
    nodes_.reset(LocationTabs::nodes(shown_, tab_), cubit_->state());
    showSmartPick();
    QObject::connect(cubit_.get(), &ServerListCubit::stateChanged, this, &LocationViewModel::onState);
    QObject::connect(cubit_.get(), &ServerListCubit::latencyChanged, this, &LocationViewModel::onLatency);
    // The empty tab's text is in the language shown.
    QObject::connect(&Texts::instance(), &Texts::currentChanged, this, &LocationViewModel::listChanged);
}

LocationViewModel::~LocationViewModel() = default;

bool LocationViewModel::loading() const {
    return LocationTabs::showsProgress(shown_, tab_);
}

QString LocationViewModel::emptyText() const {
    if (loading() || nodes_.rowCount() > 0)
        return {};
    return LocationTabs::emptyText(tab_, *Texts::instance().current());
}

QString LocationViewModel::smartPickLocation() const {
    return smartPick_ ? smartPick_->location() : QString();
}

QString LocationViewModel::smartPickLoadText() const {
    return smartPick_ ? smartPick_->loadText() : QString();
}

QColor LocationViewModel::smartPickLoadColor() const {
    return smartPick_ ? smartPick_->loadColor() : QColor();
}

double LocationViewModel::smartPickLoadFraction() const {
    return smartPick_ ? smartPick_->loadPercent() / 100.0 : 0.0;
}

void LocationViewModel::selectTab(int index) {
    if (index < 0 || index > int(LocationTabs::Tab::Recent) || index == int(tab_))
        return;
    tab_ = LocationTabs::Tab(index);
    nodes_.reset(LocationTabs::nodes(shown_, tab_), cubit_->state());
    emit tabChanged();
    emit listChanged();
}

void LocationViewModel::search(const QString& text) {
    if (isClosed())
        return;
    if (text != searchText_) {
        searchText_ = text;
        emit searchTextChanged();
    }
    cubit_->search(text);
}

void LocationViewModel::clearSearch() {
    search(QString());
}

void LocationViewModel::pick(const QString& nodeId) {
    if (isClosed() || leaving_)
        return;
    const std::optional<VpnNode> node = nodes_.node(nodeId);
    if (!node) {
        qDebug().noquote() << "[Location] no row shows node" << nodeId;
        return;
    }
    qInfo().noquote() << QStringLiteral("[Location] pick node=%1 id=%2 proto=%3")
                             .arg(node->name(), node->id(), node->protocol());
    // Remembered in the background: the connection and the way home do not wait for the disk.
    launch(cubit_->saveRecent(*node));
    connect_(node->id(), node->protocol(), false);
    leave();
}

void LocationViewModel::pickSmart() {
    if (isClosed() || leaving_)
        return;
    connect_(std::nullopt, std::nullopt, true);
    leave();
}

void LocationViewModel::toggleFavorite(const QString& nodeId) {
    if (!isClosed())
        launch(cubit_->toggleFavorite(nodeId));
}

void LocationViewModel::back() {
    if (!isClosed() && !leaving_)
        leave();
}

void LocationViewModel::close() {
    PageViewModel::close();
    cubit_->close();
}

void LocationViewModel::onState(const ServerListState& state) {
    if (isClosed())
        return;
    const ServerListState previous = std::exchange(shown_, withoutLatencies(state));
    // Only latencies changed, which onLatency shows. The lists compare in constant time while they are the
    // very same list, which they are from one probe result to the next.
    if (previous == shown_)
        return;
    showRows(previous);
    showSmartPick();
}

void LocationViewModel::onLatency(const QString& nodeId) {
    if (isClosed())
        return;
    nodes_.refreshLatencies({nodeId}, cubit_->state());
    showSmartPick();
}

void LocationViewModel::showRows(const ServerListState& previous) {
    const bool wasLoading = LocationTabs::showsProgress(previous, tab_);
    const bool wasEmpty = nodes_.rowCount() == 0;
    if (tab_ == LocationTabs::Tab::All && previous.query != shown_.query)
        // Other matches: they are read from the top, like a fresh list.
        nodes_.reset(LocationTabs::nodes(shown_, tab_), cubit_->state());
    else
        nodes_.show(LocationTabs::nodes(shown_, tab_), cubit_->state());
    if (loading() != wasLoading || (nodes_.rowCount() == 0) != wasEmpty)
        emit listChanged();
}

void LocationViewModel::showSmartPick() {
    // The controller's choice, which it keeps as each latency arrives: a look through every node at each
    // result would cost more than the rest of that result's work.
    std::optional<SmartPickCard> card = SmartPickCard::from(cubit_->fastest());
    const bool redraw = !sameCard(card, smartPick_);
    smartPick_ = std::move(card);
    if (redraw)
        emit smartPickChanged();
}

void LocationViewModel::leave() {
    leaving_ = true;
    navigator_.back(QStringLiteral("/home"));
}

} // namespace kestrow
