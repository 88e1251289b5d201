// Steps the end-to-end tests take through the real client's automation socket, as a person would: wait for
// a control to show and the pages to stand still before clicking or typing, follow the route, keep a
// screenshot. Steps that check report through QTest; callers stop when QTest::currentTestFailed().
#pragma once

#include "ClientSession.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace kestrow::testing {

// A route change comes after a round trip to the backend at most; the locked splash after the device
// lock's own 12 s limit at most.
inline constexpr std::chrono::milliseconds kRouteLimit{30000};
inline constexpr std::chrono::milliseconds kSettleLimit{10000};
// A connect takes the backend's grant plus the tunnel's start.
inline constexpr std::chrono::milliseconds kConnectLimit{60000};

QByteArray describe(const AutomationClient::json& answer);
bool isTrue(const AutomationClient::json& value);
bool isFalse(const AutomationClient::json& value);

// The locations shown, in order, until `target` is reached or the limit passes. The page being left,
// `from`, counts only if it comes back; the empty location before the router exists is none.
QStringList route(AutomationClient& client, const QString& target, const QString& from = {});
QString locationOf(AutomationClient& client);
// A property's value, or null when the item or the property is unknown.
AutomationClient::json value(AutomationClient& client, const QString& objectName, const QString& name);
QString textOf(AutomationClient& client, const QString& objectName);
// Until the message bar shows a failure; its text, or nothing when it never does.
std::optional<QString> shownFailure(AutomationClient& client, std::chrono::milliseconds limit);

void start(ClientSession& session);
// A page in transition lets no click through, as for a person, so the click waits for it to stand; a
// control scrolled out of view is scrolled to.
void clickWhenShown(AutomationClient& client, const QString& objectName);
// Key presses and typing as a person at the keyboard: into whatever holds the focus, which the first
// waits for to be the named control.
void expectFocus(AutomationClient& client, const QString& objectName);
void pressKeys(AutomationClient& client, const QString& sequence);
void typeIntoFocus(AutomationClient& client, const QString& text);
// The route changes before the new page has come in, so each field is typed into once it is shown.
void fillWhenShown(AutomationClient& client, const QList<std::pair<QString, QString>>& form);
// Until the page transition and a form's entrance are over, then the window as a picture, kept.
void keepScreen(ClientSession& session, const QString& name);
// A first launch, through the onboarding's "Skip", to the sign-in screen.
void reachSignIn(ClientSession& session);
void submitSignIn(AutomationClient& client, const QString& email, const QString& password);
// A first launch through to the home screen, signed in with the demo account (remembered) and the home
// screen standing still.
void signInToHome(ClientSession& session);
// After signInToHome and a stop: the next start, which asks for the terms once, through the consent gate
// to the home screen, and a stop again. Every start after it goes from the splash to the home screen.
void acceptTermsAtNextStart(ClientSession& session);
// A new session with these options, signed in to the home screen as signInToHome does; nothing when a
// step failed.
std::unique_ptr<ClientSession> signedInSession(const ClientSession::Options& options);
// Until the home screen's status reads the label, within a connect's limit.
void expectHomeStatus(AutomationClient& client, const char* label);
// From the home screen's settings button to the settings screen.
void openSettings(AutomationClient& client);
// The profile drawer from the home screen: the sidebar's account row in wide windows, the menu button in
// narrow ones; until it has slid all the way in.
void openDrawer(AutomationClient& client);
// The drawer's entry clicked, the route reached from "/home" and the drawer slid out again.
void openFromDrawer(AutomationClient& client, const QString& entry, const QString& location);

} // namespace kestrow::testing
