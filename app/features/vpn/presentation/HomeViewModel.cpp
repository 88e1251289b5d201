/*
 * Holds one connection state for the home screen and derives nearly everything shown from it. New
 * states enter through showConnection, which stores them, refreshes the stealth panel and the
 * timer and then signals, so that bindings read the getters again; each getter builds a small
 * presentation object from the stored state. Taps and the delayed automatic connects only call the
 * connect and disconnect functions handed in, and their outcome comes back as a new state. Once
 * the page is closed, incoming states, taps and timers have no effect.
 */
#include "features/vpn/presentation/HomeViewModel.h"

#include "core/diagnostics/ErrorHooks.h"
#include "core/flags/FeatureFlags.h"
#include "core/i18n/Texts.h"
#include "core/session/Session.h"
#include "core/storage/PreferenceStore.h"
#include "core/widgets/MessageBar.h"
#include "features/vpn/application/AdBlockStats.h"
#include "features/vpn/infrastructure/ConnectivityWatch.h"
#include "features/vpn/presentation/AutoConnectRule.h"
#include "features/vpn/presentation/HomeDial.h"
#include "features/vpn/presentation/HomeLocationPill.h"
#include "features/vpn/presentation/HomeStatistics.h"
#include "features/vpn/presentation/StealthPanelModel.h"
#include "l10n/gen/AppL10n.h"

#include <QHash>

namespace kestrow {

namespace {

// Built anew for each getter call with the texts of the current language, so nothing here can go
// stale after a language change.
HomeDial dialOf(const ConnectionState& state) {
    return HomeDial(state, *Texts::instance().current());
}

// Read from the store at each decision and not kept, so a changed setting counts from the next
// decision on. A choice never stored counts as no.
AutoConnectRule::Preferences autoConnectChoices(const PreferenceStore& preferences) {
    return {.autoConnect = preferences.getBool(QStringLiteral("auto_connect")).value_or(false),
            .onWifi = preferences.getBool(QStringLiteral("auto_connect_on_wifi")).value_or(false),
            .onMobile = preferences.getBool(QStringLiteral("auto_connect_on_mobile")).value_or(false)};
}

// The native host reports why a tunnel failed as a code; the message bar says it in words. Texts of the
// controller itself ("Connection timed out. …") pass as they are.
QString failureReason(const QString& message) {
    using Text = QString (AppL10n::*)() const;
    // The table is built once and holds member pointers, not texts, so each lookup gives the
    // wording of the language current at that moment.
    static const QHash<QString, Text> reasons = {
        {QStringLiteral("dns_failed"), &AppL10n::failureDnsFailed},
        {QStringLiteral("auth_cancelled"), &AppL10n::failureAuthCancelled},
        {QStringLiteral("helper_install_failed"), &AppL10n::failureHelperInstall},
        {QStringLiteral("no_engine"), &AppL10n::failureNoEngine},
        {QStringLiteral("config_write_failed"), &AppL10n::failureConfigWrite},
        {QStringLiteral("start_failed"), &AppL10n::failureStart},
        {QStringLiteral("reconnect_failed"), &AppL10n::failureReconnect},
        {QStringLiteral("tunnel_lost"), &AppL10n::failureTunnelLost},
    };
    // An unknown key yields a null member pointer, which is how a message that is not one of these
    // codes falls through unchanged.
    const Text reason = reasons.value(message);
    return reason ? (Texts::instance().current()->*reason)() : message;
}

} // namespace

// state_ is initialised from the services_ member, because the parameter has already been moved
// from. This relies on services_ being declared before state_.
HomeViewModel::HomeViewModel(Services services, PreferenceStore& preferences, Navigator navigator,
                             TimerFactory timers, QObject* parent)
    : PageViewModel(parent)
    , services_(std::move(services))
    , preferences_(preferences)
    , navigator_(std::move(navigator))
    , timers_(std::move(timers))
    , state_(services_.connection)
    , stealth_(new StealthPanelModel(this)) {
    // The getters pick up the new language when they are read again, which the signal brings
    // about. The stealth panel is handed its content, so it has to be given a new one.
    connect(&Texts::instance(), &Texts::currentChanged, this, [this] {
        stealth_->show(NembraStealthPanelContent::forState(state_));
        emit connectionChanged();
    });
    launch(services_.session->checkAgain());

    stealth_->show(NembraStealthPanelContent::forState(state_));
    // The page may open with the tunnel already up, and showConnection ignores a state equal to
    // the stored one, so the timer has to be started here.
    followTimer();

    if (FeatureFlags::adBlocking()) {
        // Read once right away, so the badge does not wait three seconds for the first tick.
        refreshAdBlock();
        adBlockTimer_ = timers_(kAdBlockInterval, true, [this] { refreshAdBlock(); });
    }

    // Choices and state are judged when the 1.5 seconds are over, not when the page opens, so a
    // connect the user began meanwhile is taken into account.
    autoConnectTimer_ = timers_(AutoConnectRule::openDelay, false, [this] {
        autoConnectTimer_.reset();
        if (!isClosed() && AutoConnectRule::connectsOnOpen(autoConnectChoices(preferences_), state_))
            services_.connect();
    });

    if (services_.network && AutoConnectRule::watchesNetwork(FeatureFlags::smartAutoConnect(),
                                                             FeatureFlags::autoConnectOnNetworkChange()))
        connect(services_.network.get(), &ConnectivityWatch::changed, this, &HomeViewModel::onNetworkChanged);
}

HomeViewModel::~HomeViewModel() = default;

QObject* HomeViewModel::session() const {
    return services_.session.get();
}

bool HomeViewModel::connected() const {
    return dialOf(state_).connected();
}

bool HomeViewModel::busy() const {
    return dialOf(state_).busy();
}

QColor HomeViewModel::stateColor() const {
    return dialOf(state_).color();
}

QString HomeViewModel::statusLabel() const {
    return dialOf(state_).statusLabel();
}

QString HomeViewModel::hint() const {
    return dialOf(state_).hint();
}

QString HomeViewModel::exposedNotice() const {
    return dialOf(state_).exposedNotice();
}

double HomeViewModel::gaugeFill() const {
    // The argument is reduceMotion. This getter and stillGaugeFill() differ only while busy: 0.45
    // here, 0.0 there.
    return dialOf(state_).gaugeFill(false);
}

double HomeViewModel::stillGaugeFill() const {
    return dialOf(state_).gaugeFill(true);
}

double HomeViewModel::brandOpacity() const {
    return dialOf(state_).brandOpacity();
}

bool HomeViewModel::pillShown() const {
    return HomeLocationPill(state_).visible();
}

QString HomeViewModel::pillText() const {
    return HomeLocationPill(state_).text();
}

QString HomeViewModel::protocolBadge() const {
    return HomeLocationPill(state_).protocolBadge();
}

QString HomeViewModel::upload() const {
    return HomeStatistics(state_).upload();
}

QString HomeViewModel::download() const {
    return HomeStatistics(state_).download();
}

QString HomeViewModel::latency() const {
    return HomeStatistics(state_).latency();
}

double HomeViewModel::waveAmplitude() const {
    return HomeStatistics(state_).waveAmplitude();
}

QString HomeViewModel::adBlockTotal() const {
    return AdBlockStats::format(adBlockTotal_);
}

void HomeViewModel::tapDial() {
    if (isClosed())
        return;
    switch (dialOf(state_).tapAction()) {
    case HomeDial::TapAction::Connect:
        services_.connect();
        break;
    case HomeDial::TapAction::Disconnect:
        services_.disconnect();
        break;
    case HomeDial::TapAction::None:
        break;
    }
}

void HomeViewModel::openLocations() {
    if (!isClosed())
        navigator_.push(QStringLiteral("/locations"), {});
}

void HomeViewModel::openSettings() {
    if (!isClosed())
        navigator_.push(QStringLiteral("/settings"), {});
}

void HomeViewModel::openDevices() {
    if (!isClosed())
        navigator_.push(QStringLiteral("/settings/devices"), {});
}

void HomeViewModel::signOut() {
    if (isClosed())
        return;
    launch(services_.session->signOut());
    navigator_.go(QStringLiteral("/login"), {});
}

void HomeViewModel::close() {
    PageViewModel::close();
    services_.session->close();
    // The watch is shared and can outlive this page, so its signal is cut here.
    if (services_.network)
        disconnect(services_.network.get(), nullptr, this, nullptr);
    // Dropping the timers also cancels an automatic connect that is still waiting for its delay.
    connectionTimer_.reset();
    adBlockTimer_.reset();
    autoConnectTimer_.reset();
    networkTimer_.reset();
}

void HomeViewModel::showConnection(const ConnectionState& state) {
    // Dropping a repeated state also keeps the same failure from being reported twice in a row.
    if (isClosed() || state == state_)
        return;
    // The dial shows a failure like idle; without the reason in the message bar a connect that failed
    // would look as if it had never been tried.
    if (state.is(ConnectionState::Kind::Failed))
        MessageBar::instance().showError(failureReason(state.message()));
    // Stored before the steps below, since the panel, followTimer() and every getter read by a
    // receiver of the signal work from state_.
    state_ = state;
    stealth_->show(NembraStealthPanelContent::forState(state_));
    followTimer();
    emit connectionChanged();
}

void HomeViewModel::followTimer() {
    // When the tunnel goes down the ticking stops, but timerText_ keeps its last value.
    if (!connected()) {
        connectionTimer_.reset();
        return;
    }
    // Without this the time of the previous connection would stand until the first tick, a second
    // later.
    refreshTimerText();
    // A running timer is kept, so state updates that arrive while connected do not restart its
    // interval.
    if (!connectionTimer_)
        connectionTimer_ = timers_(kTimerInterval, true, [this] { refreshTimerText(); });
}

void HomeViewModel::refreshTimerText() {
    const std::optional<ActiveConnection>& connection = state_.connection();
    const QString text =
        HomeStatistics::elapsedText(connection ? connection->startedAt : std::nullopt, services_.clock());
    // A state update and a tick can fall within the same second; the signal is sent only when the
    // text differs.
    if (text == timerText_)
        return;
    timerText_ = text;
    emit timerTextChanged();
}

void HomeViewModel::refreshAdBlock() {
    const qint64 total = AdBlockStats::total();
    // The stored total starts at 0, so nothing is signalled until something has been blocked.
    if (total == adBlockTotal_)
        return;
    adBlockTotal_ = total;
    emit adBlockChanged();
}

void HomeViewModel::onNetworkChanged(const QList<NetworkKind>& active) {
    if (isClosed() ||
        !AutoConnectRule::connectsOnNetworkChange(active, autoConnectChoices(preferences_), state_))
        return;
    // Assigning replaces a timer still waiting, so several arming changes lead to one connect,
    // counted from the last: changes at 0 and 1.5 seconds connect at 3.5.
    networkTimer_ = timers_(AutoConnectRule::networkChangeDelay, false, [this] {
        networkTimer_.reset();
        // Checked again because the user may have connected by hand during the delay.
        if (!isClosed() && AutoConnectRule::stillIdle(state_))
            services_.connect();
    });
}

} // namespace kestrow
