// The home screen: the dial and the texts around it, the location pill, the live figures, the ad-block
// badge and the stealth panel, all read from the shared connection controller's state; the taps that
// connect and disconnect; and the connects the screen starts by itself when the user asked for them.
#pragma once

#include "core/router/Navigator.h"
#include "core/router/PageViewModel.h"
#include "core/utils/TimerFactory.h"
#include "features/vpn/application/ConnectionState.h"
#include "features/vpn/domain/NetworkKind.h"
#include "features/vpn/presentation/StealthPanelModel.h"

#include <QColor>
#include <QDateTime>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

namespace kestrow {

class ConnectivityWatch;
class PreferenceStore;
class Session;

class HomeViewModel : public PageViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route")
    /// The route's own session, for the avatar and the drawer; it is checked when the page opens.
    Q_PROPERTY(QObject* session READ session CONSTANT)

    /// The tunnel is up.
    Q_PROPERTY(bool connected READ connected NOTIFY connectionChanged)
    /// A connect or disconnect is under way; the dial ignores taps.
    Q_PROPERTY(bool busy READ busy NOTIFY connectionChanged)
    /// Green when protected, amber while busy, red otherwise.
    Q_PROPERTY(QColor stateColor READ stateColor NOTIFY connectionChanged)
    /// "PROTECTED", "CONNECTING…", "DISCONNECTING…" or "EXPOSED" in the current language.
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY connectionChanged)
    /// The text along the dial's rim, in capitals; empty when connected.
    Q_PROPERTY(QString hint READ hint NOTIFY connectionChanged)
    /// Under the status label while not connected; empty when the timer stands there.
    Q_PROPERTY(QString exposedNotice READ exposedNotice NOTIFY connectionChanged)
    /// Where the gauge's fill settles, 0 … 1, when it may move.
    Q_PROPERTY(double gaugeFill READ gaugeFill NOTIFY connectionChanged)
    /// Where it settles when the user asked for reduced motion.
    Q_PROPERTY(double stillGaugeFill READ stillGaugeFill NOTIFY connectionChanged)
    /// Opacity of the brand animation in the dial's centre.
    Q_PROPERTY(double brandOpacity READ brandOpacity NOTIFY connectionChanged)
    /// Time since the connection started as HH:MM:SS while connected.
    Q_PROPERTY(QString timerText READ timerText NOTIFY timerTextChanged)

    /// The location pill is hidden while a connect or disconnect runs.
    Q_PROPERTY(bool pillShown READ pillShown NOTIFY connectionChanged)
    /// The server's location when connected, otherwise "Choose Location".
    Q_PROPERTY(QString pillText READ pillText NOTIFY connectionChanged)
    /// The protocol's name while connected, otherwise empty.
    Q_PROPERTY(QString protocolBadge READ protocolBadge NOTIFY connectionChanged)

    /// The statistics row's figures, "—" each while not connected.
    Q_PROPERTY(QString upload READ upload NOTIFY connectionChanged)
    Q_PROPERTY(QString download READ download NOTIFY connectionChanged)
    Q_PROPERTY(QString latency READ latency NOTIFY connectionChanged)
    /// The wave's height above the figures, 0 … 1.
    Q_PROPERTY(double waveAmplitude READ waveAmplitude NOTIFY connectionChanged)

    /// The ad-block badge: only with ad blocking available and once at least one was blocked.
    Q_PROPERTY(bool adBlockShown READ adBlockShown NOTIFY adBlockChanged)
    /// The blocked total with thousands separators.
    Q_PROPERTY(QString adBlockTotal READ adBlockTotal NOTIFY adBlockChanged)

    Q_PROPERTY(kestrow::StealthPanelModel* stealth READ stealth CONSTANT)

public:
    static constexpr std::chrono::seconds kTimerInterval{1};
    static constexpr std::chrono::seconds kAdBlockInterval{3};

    struct Services {
        std::shared_ptr<Session> session;
        // The connection when the page opens; later states arrive through showConnection.
        ConnectionState connection = ConnectionState::idle();
        // A connect to the pinned server, or the backend's choice; never a node of the page's own.
        std::function<void()> connect;
        std::function<void()> disconnect;
        // Watched only when a feature switch asks for it; none in tests that do not need it.
        std::shared_ptr<ConnectivityWatch> network;
        std::function<QDateTime()> clock = &QDateTime::currentDateTimeUtc;
    };

    HomeViewModel(Services services, PreferenceStore& preferences, Navigator navigator,
                  TimerFactory timers = realTimers(), QObject* parent = nullptr);
    ~HomeViewModel() override;

    QObject* session() const;

    bool connected() const;
    bool busy() const;
    QColor stateColor() const;
    QString statusLabel() const;
    QString hint() const;
    QString exposedNotice() const;
    double gaugeFill() const;
    double stillGaugeFill() const;
    double brandOpacity() const;
    QString timerText() const { return timerText_; }
    bool pillShown() const;
    QString pillText() const;
    QString protocolBadge() const;
    QString upload() const;
    QString download() const;
    QString latency() const;
    double waveAmplitude() const;
    bool adBlockShown() const { return adBlockTotal_ >= 1; }
    QString adBlockTotal() const;
    StealthPanelModel* stealth() const { return stealth_; }

    // Disconnects when protected, connects otherwise, and does nothing while busy.
    Q_INVOKABLE void tapDial();
    Q_INVOKABLE void openLocations();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void openDevices();
    // Ends the session and goes to sign-in at once; the sign-out finishes in the background.
    Q_INVOKABLE void signOut();

    void close() override;

public slots:
    void showConnection(const kestrow::ConnectionState& state);

signals:
    void connectionChanged();
    void timerTextChanged();
    void adBlockChanged();

private:
    void followTimer();
    void refreshTimerText();
    void refreshAdBlock();
    void onNetworkChanged(const QList<NetworkKind>& active);

    Services services_;
    PreferenceStore& preferences_;
    Navigator navigator_;
    TimerFactory timers_;
    ConnectionState state_;
    StealthPanelModel* stealth_;
    QString timerText_;
    qint64 adBlockTotal_ = 0;
    std::unique_ptr<QObject> connectionTimer_;
    std::unique_ptr<QObject> adBlockTimer_;
    std::unique_ptr<QObject> autoConnectTimer_;
    std::unique_ptr<QObject> networkTimer_;
};

} // namespace kestrow
