// The application's root view for the screen tests and the screen benchmarks: the registry's shared
// services over a route table the test chooses, HarbexApp.qml shown offscreen on one engine, the QML
// warnings it prints, and what a person does to it (find, click, type, wait for the pages to stop moving),
// with screenshots kept under test-artifacts/. Its checks answer true or false, so that a benchmark, which
// runs outside QtTest, can use it as well as a test.
#pragma once

#include "core/router/AppRouter.h"
#include "core/router/Navigator.h"
#include "features/auth/application/SocialAuthService.h"

#include <QQmlEngine>
#include <QQuickView>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <utility>

class QQuickItem;

namespace kestrow {
class AuthRepository;
class PreferenceStore;
class ServiceRegistry;
} // namespace kestrow

namespace kestrow::testing {

// What differs between the screens under test; the theme, the language, the keychain and the router are
// the same for all.
struct RootViewSetup {
    // Made once the services are registered, so that its view models can reach them.
    std::function<QList<RouteDefinition>()> routes;
    // Behind the AuthBloc and Session factories and the social sign-in; without one the registry offers
    // none of them.
    std::shared_ptr<AuthRepository> account;
    // The social sign-in over that account: its providers and browser. Without client ids it offers no
    // provider, whatever the account's backend allows.
    SocialAuthService::Options social;
    // The system's languages as LocaleCubit is told them.
    QStringList languages{QStringLiteral("en-US")};
    // Saved in the keychain as the signed-in account, which the sidebar shows; empty saves none.
    QString signedInEmail;
    // Pages that read the preferences themselves need the application's own store; without one the
    // harness keeps a store in a temporary folder.
    PreferenceStore* preferences = nullptr;
    // The test's own services, registered after the shared ones and before the router.
    std::function<void(ServiceRegistry&)> registerMore;
};

class RootViewHarness {
public:
    // Empties the application's registry and fills it anew.
    explicit RootViewHarness(RootViewSetup setup);
    // The view goes before the engine, and both before the services the pages show.
    ~RootViewHarness();
    Q_DISABLE_COPY_MOVE(RootViewHarness)

    // Makes the running test function fail on the warnings QML prints with their location and on the
    // application's own, which carry their component in brackets. QtTest forgets it after each function.
    static void failOnWarnings();

    // The looks every screen is saved in: "dark" and "light" in English, "large-text" (dark, English, the
    // desktop's text size at 1.5), then every other language of the catalogue, named in English
    // ("arabic", "german", …), in the dark theme.
    static QStringList screenLooks();
    // The code of the look's language; "en" for the two English looks and for any other name.
    static QString languageOf(const QString& look);
    // Switches the registry's theme and language to the look's.
    static void applyLook(const QString& look);

    static AppRouter& router();
    // Over the registry's router, as the application gives its view models one.
    static Navigator navigator();
    PreferenceStore& preferences() const { return *preferences_; }

    // A new root view on the shared engine, so that QML makes each singleton once; false when the root
    // did not load.
    bool openView();
    // Back to the system's language and theme too, so that the next view starts as the client does.
    void closeView();
    QQuickView& view() const { return *view_; }
    // Resized, shown and exposed.
    bool show(QSize size);

    // What the engine warned about since the last call.
    QStringList takeWarnings() { return std::exchange(warnings_, {}); }

    // By object name, as a person would look: open popups, then the page on top, then the rest.
    QObject* find(const QString& name) const;
    QQuickItem* item(const QString& name) const;
    bool shown(const QString& name) const;
    QPointF centre(const QString& name) const;
    QQuickItem* stack() const;
    QQuickItem* currentPage() const;

    // A mouse click at the centre of the named item; false when it is missing or hidden.
    bool click(const QString& name);
    // Clicks the named field, waits for its focus, then types key by key so that letters outside Latin-1
    // arrive too.
    bool type(const QString& name, const QString& text);

    // Whether the router reached the location and the stack shows its page with no transition running.
    bool settledOn(const QString& location) const;
    bool go(const QString& location, const QVariant& extra = {});
    bool push(const QString& location, const QVariant& extra = {});

    // The window as it looks now, as test-artifacts/<name>.png; names may hold folders. Without an
    // artifacts folder the picture is only taken. False too when a text on it does not fit its box,
    // each such text printed.
    bool save(const QString& name) const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<PreferenceStore> ownPreferences_;
    PreferenceStore* preferences_ = nullptr;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickView> view_;
    QStringList warnings_;
};

} // namespace kestrow::testing
