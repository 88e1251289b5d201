// The location screen's state and actions over its own server list controller.
#include "features/vpn/presentation/LocationViewModel.h"

#include "core/diagnostics/ErrorHooks.h"
#include "core/i18n/Texts.h"
#include "features/vpn/application/ServerListCubit.h"

#include <QDebug>

namespace kestrow {

namespace {

using Pings = QMap<QString, std::optional<qint64>>;

// The ids whose latency differs between the two maps, found in one walk over both (their keys are in the
// same order). Each probe result is one new state, so this runs thousands of times while a large catalogue
// is probed and must not cost more than the map copy that made the state.
QSet<QString> changedLatencies(const Pings& before, const Pings& after) {
    QSet<QString> changed;
    auto was = before.cbegin();
    auto is = after.cbegin();
    while (was != before.cend() || is != after.cend()) {
        // A state's map is a copy of the one before, so the keys both hold share their text.
        if (was != before.cend() && is != after.cend() && was.key().constData() == is.key().constData() &&
            was.key().size() == is.key().size()) {
            if (was.value() != is.value())
                changed.insert(is.key());
            ++was;
            ++is;
        } else if (is == after.cend() || (was != before.cend() && was.key() < is.key())) {
            changed.insert(was.key());
            ++was;
        } else if (was == before.cend() || is.key() < was.key()) {
            changed.insert(is.key());
            ++is;
        } else {
            if (was.value() != is.value())
                changed.insert(is.key());
            ++was;
            ++is;
        }
    }
    return changed;
}

// Nothing but latencies changed, so every tab keeps its rows. The lists compare in constant time while
// they are the very same list, which they are from one probe result to the next.
bool sameRows(const ServerListState& before, const ServerListState& after) {
    return before.status == after.status && before.query == after.query && before.nodes == after.nodes &&
           before.recents == after.recents && before.favorites == after.favorites;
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
    , state_(cubit_->state()) {
    nodes_.reset(LocationTabs::nodes(state_, tab_), state_);
    showSmartPick();
    QObject::connect(cubit_.get(), &ServerListCubit::stateChanged, this, &LocationViewModel::onState);
    // The empty tab's text is in the language shown.
    QObject::connect(&Texts::instance(), &Texts::currentChanged, this, &LocationViewModel::listChanged);
}

LocationViewModel::~LocationViewModel() = default;

bool LocationViewModel::loading() const {
    return LocationTabs::showsProgress(state_, tab_);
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
    nodes_.reset(LocationTabs::nodes(state_, tab_), state_);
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
    const ServerListState previous = std::exchange(state_, state);
    if (sameRows(previous, state_) && previous.recommended == state_.recommended) {
        const QSet<QString> changed = changedLatencies(previous.pings, state_.pings);
        nodes_.refreshLatencies(changed, state_);
        showSmartPick();
        return;
    }
    showRows(previous);
    showSmartPick();
}

void LocationViewModel::showRows(const ServerListState& previous) {
    const bool wasLoading = LocationTabs::showsProgress(previous, tab_);
    const bool wasEmpty = nodes_.rowCount() == 0;
    if (tab_ == LocationTabs::Tab::All && previous.query != state_.query)
        // Other matches: they are read from the top, like a fresh list.
        nodes_.reset(LocationTabs::nodes(state_, tab_), state_);
    else
        nodes_.show(LocationTabs::nodes(state_, tab_), state_);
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
