/*
 * Opens the application's root view over a freshly filled service registry and works it as a
 * person would, through real window input and the router. The constructor must come first, since
 * pages take their services from the registry; then openView, then show, after which items can be
 * found, clicked and saved as pictures. Lookups go by object name through the current view, so
 * they need an open one. Navigation and typing run the event loop until the screen has caught up
 * or kPatience runs out, and report that as true or false.
 */
#include "RootViewHarness.h"

#include "Await.h"
#include "TextFit.h"
#include "core/automation/ItemFinder.h"
#include "core/automation/ItemVisibility.h"
#include "core/automation/SyntheticInput.h"
#include "core/di/ServiceRegistry.h"
#include "core/i18n/AppL10nLoader.h"
#include "core/i18n/LocaleCubit.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "core/theme/AppTheme.h"
#include "core/theme/TextScaleSetting.h"
#include "core/theme/ThemeCubit.h"
#include "features/auth/api/AuthRepository.h"
#include "features/auth/application/AuthBloc.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// The root view and every page come from App's QML modules, linked in statically.
Q_IMPORT_QML_PLUGIN(Kestrow_CorePlugin)
Q_IMPORT_QML_PLUGIN(Kestrow_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Kestrow_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Kestrow_VpnPlugin)
Q_IMPORT_QML_PLUGIN(Kestrow_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Kestrow_SupportPlugin)
Q_IMPORT_QML_PLUGIN(Kestrow_ToolsPlugin)

namespace kestrow::testing {

namespace {

const QUrl kRoot(QStringLiteral("qrc:/qt/qml/Kestrow/Shell/HarbexApp.qml"));
// As long as QTRY_VERIFY waits: pages and popups finish their transitions well within it.
constexpr int kPatience = 5000;
// The text size the "large-text" look asks for: the largest step desktops offer in their settings.
constexpr double kLargeText = 1.5;

// The desktop's text-scaling factor as the look sets it, read as the portal's answer would be; it hears
// no portal, having no bus.
class LookTextScale final : public TextScaleSetting {
public:
    LookTextScale()
        : TextScaleSetting(QDBusConnection(QStringLiteral("no bus"))) {}
    void set(double factor) { apply(factor); }
};

// The registry hands out the base type, so the cast relies on the constructor having registered a
// LookTextScale; with another kind of setting there it would give null.
void setTextScale(double factor) {
    std::dynamic_pointer_cast<LookTextScale>(serviceRegistry().get<TextScaleSetting>())->set(factor);
}

} // namespace

RootViewHarness::RootViewHarness(RootViewSetup setup) {
    if (setup.preferences) {
        // A store passed in stays the caller's and has to outlive the harness, which keeps a bare
        // pointer to it.
        preferences_ = setup.preferences;
    } else {
        ownPreferences_ = std::make_unique<PreferenceStore>(dir_.filePath("preferences.json"));
        preferences_ = ownPreferences_.get();
    }
    ServiceRegistry& registry = serviceRegistry();
    registry.reset();
    registry.registerLazySingleton<SecureStorage>([] { return std::make_shared<SecureStorage>(); });
    if (setup.account) {
        registry.registerSingleton<AuthRepository>(setup.account);
        // The lambda refers to the application's registry, not to a local of this constructor, so
        // it can run long after the constructor has returned. Session's factory below asks for an
        // AuthBloc and so comes through here too, over the same repository.
        registry.registerFactory<AuthBloc>(
            [&registry] { return std::make_shared<AuthBloc>(registry.get<AuthRepository>()); });
        registry.registerFactory<Session>([&registry] { return registry.get<AuthBloc>(); });
        registry.registerSingleton<SocialAuthService>(
            std::make_shared<SocialAuthService>(setup.account, setup.social));
    }
    registry.registerSingleton<ThemeCubit>(std::make_shared<ThemeCubit>(*preferences_));
    registry.registerSingleton<LocaleCubit>(std::make_shared<LocaleCubit>(*preferences_, setup.languages));
    // A dark desktop, not a television, motion on, texts at the size the look asks for.
    auto textScale = std::make_shared<LookTextScale>();
    // The registry and the theme are given the same object, so a factor set later through
    // setTextScale lands on the one AppTheme was built with.
    registry.registerSingleton<TextScaleSetting>(textScale);
    registry.registerSingleton<AppTheme>(
        std::make_shared<AppTheme>(*registry.get<ThemeCubit>(), true, false, nullptr, nullptr, textScale));
    // Runs before setup.routes() is called below, so the routes can count on these services.
    // Unlike this hook, routes must be set: calling an empty std::function throws.
    if (setup.registerMore)
        setup.registerMore(registry);
    // Every page may be shown: the session guard has tests of its own.
    registry.registerSingleton<AppRouter>(
        std::make_shared<AppRouter>([]() -> QCoro::Task<bool> { co_return true; }, setup.routes()));
    // Waits for the save to end, so the account is stored before a view can be opened.
    if (!setup.signedInEmail.isEmpty())
        await(registry.get<SecureStorage>()->saveUserSession(setup.signedInEmail));

    engine_ = std::make_unique<QQmlEngine>();
    engine_->addImportPath("qrc:/qt/qml");
    // The connection ends with the engine, which this object owns, and the harness can be neither
    // copied nor moved, so the captured pointer holds for as long as warnings can arrive.
    QObject::connect(engine_.get(), &QQmlEngine::warnings, [this](const QList<QQmlError>& errors) {
        for (const QQmlError& error : errors)
            warnings_ << error.toString();
    });
}

// The resets are written out because the registry is no member: it has to be emptied after the
// view and engine, yet before the preference store that the theme and locale cubits were made
// over.
RootViewHarness::~RootViewHarness() {
    view_.reset();
    engine_.reset();
    serviceRegistry().reset();
}

void RootViewHarness::failOnWarnings() {
    // Matches "qrc:" anywhere, or one bracketed word at the very start: "[router] no page" fails
    // the test, while "see [router]" does not.
    QTest::failOnWarning(QRegularExpression(R"(qrc:|^\[\w+\])"));
}

AppRouter& RootViewHarness::router() {
    return *serviceRegistry().get<AppRouter>();
}

// Each call looks the router up anew, so the navigator keeps no pointer to it. Only go, push and
// back are filled in, which is what a view model given this navigator may use.
Navigator RootViewHarness::navigator() {
    return Navigator{
        .go = [](const QString& location, const QVariant& extra) { router().go(location, extra); },
        .push = [](const QString& location, const QVariant& extra) { router().push(location, extra); },
        .back =
            [](const QString& fallback) {
                // With no page to return to, as when a test opened this one directly, the fallback
                // takes its place.
                if (router().canPop())
                    router().pop();
                else
                    router().go(fallback);
            }};
}

bool RootViewHarness::openView() {
    view_ = std::make_unique<QQuickView>(engine_.get(), nullptr);
    view_->setResizeMode(QQuickView::SizeRootObjectToView);
    // A qrc source loads synchronously, so the status is final by the next line.
    view_->setSource(kRoot);
    return view_->status() == QQuickView::Ready;
}

// The view goes first, so no page has to follow the changes of language, theme and text size made
// after it.
void RootViewHarness::closeView() {
    view_.reset();
    serviceRegistry().get<LocaleCubit>()->choose(QString());
    serviceRegistry().get<ThemeCubit>()->setTheme(ThemeCubit::Mode::System);
    setTextScale(1.0);
}

bool RootViewHarness::show(QSize size) {
    view_->resize(size);
    view_->show();
    return QTest::qWaitForWindowExposed(view_.get());
}

QObject* RootViewHarness::find(const QString& name) const {
    return ItemFinder(*view_).find(name);
}

// Null also when the name belongs to an object that is no item. A Popup is one: find returns it,
// but item and shown treat it as missing.
QQuickItem* RootViewHarness::item(const QString& name) const {
    return qobject_cast<QQuickItem*>(find(name));
}

// isVisible takes hidden parents into account, but an item scrolled out of sight or covered by
// another still counts as shown.
bool RootViewHarness::shown(const QString& name) const {
    const QQuickItem* found = item(name);
    return found && found->isVisible();
}

// In scene coordinates, which are the window's: an unscaled 100 by 40 item at (20, 10) gives (70,
// 30). A missing item gives (0, 0), so callers check shown first.
QPointF RootViewHarness::centre(const QString& name) const {
    const QQuickItem* target = item(name);
    return target ? target->mapToScene({target->width() / 2, target->height() / 2}) : QPointF();
}

QQuickItem* RootViewHarness::stack() const {
    return item(ItemFinder::kStackName);
}

QQuickItem* RootViewHarness::currentPage() const {
    const QQuickItem* pages = stack();
    return pages ? pages->property("currentItem").value<QQuickItem*>() : nullptr;
}

// Scrolling comes before the centre is measured, because it moves the item; the name is then
// looked up again for the visibility check and the position.
bool RootViewHarness::click(const QString& name) {
    QQuickItem* target = item(name);
    if (target)
        scrollIntoView(*target);
    if (!shown(name))
        return false;
    QTest::mouseClick(view_.get(), Qt::LeftButton, {}, centre(name).toPoint());
    return true;
}

bool RootViewHarness::type(const QString& name, const QString& text) {
    // The text goes to the window and so to whatever holds the focus; without this wait the first
    // letters could land elsewhere. Nothing is typed if the focus never comes.
    if (!click(name) || !QTest::qWaitFor([&] { return item(name)->hasActiveFocus(); }, kPatience))
        return false;
    sendText(*view_, text);
    return true;
}

bool RootViewHarness::settledOn(const QString& location) const {
    return QTest::qWaitFor(
        [&] {
            // Looked up on every poll, since the page on top changes while this waits.
            const QQuickItem* pages = stack();
            const QQuickItem* page = currentPage();
            if (router().location() != location || !pages || pages->property("busy").toBool() || !page)
                return false;
            // The router moves first and the stack follows; until then the page on top is the one before.
            const auto* entry = page->property("route").value<RouteEntry*>();
            // Going from /home to /settings, the router may already say /settings while the top
            // page's entry still says /home; that counts as not settled. The comparison is exact,
            // so a navigation that ends at another location gives false once the wait runs out.
            return entry && entry->location() == location;
        },
        kPatience);
}

bool RootViewHarness::go(const QString& location, const QVariant& extra) {
    await(router().navigate(AppRouter::Mode::Go, location, extra));
    return settledOn(location);
}

bool RootViewHarness::push(const QString& location, const QVariant& extra) {
    await(router().navigate(AppRouter::Mode::Push, location, extra));
    return settledOn(location);
}

namespace {

// "de" becomes "german". Only the language counts, so two codes differing in region alone would
// share a look, and languageOf would return the first.
QString lookOf(const QString& languageCode) {
    return QLocale::languageToString(QLocale(languageCode).language()).toLower();
}

} // namespace

QStringList RootViewHarness::screenLooks() {
    QStringList looks{QStringLiteral("dark"), QStringLiteral("light"), QStringLiteral("large-text")};
    for (const QString& code : supportedLanguageCodes()) {
        if (code != QLatin1String("en"))
            looks << lookOf(code);
    }
    return looks;
}

QString RootViewHarness::languageOf(const QString& look) {
    for (const QString& code : supportedLanguageCodes()) {
        if (code != QLatin1String("en") && lookOf(code) == look)
            return code;
    }
    return QStringLiteral("en");
}

// Sets theme, language and text size every time, so nothing is left from the look before:
// "large-text" gives dark, "en" and 1.5, then "german" gives dark, "de" and 1.0.
void RootViewHarness::applyLook(const QString& look) {
    ServiceRegistry& registry = serviceRegistry();
    registry.get<ThemeCubit>()->setTheme(look == QLatin1String("light") ? ThemeCubit::Mode::Light
                                                                        : ThemeCubit::Mode::Dark);
    registry.get<LocaleCubit>()->choose(languageOf(look));
    setTextScale(look == QLatin1String("large-text") ? kLargeText : 1.0);
}

bool RootViewHarness::save(const QString& name) const {
    const QImage shot = view_->grabWindow();
    if (shot.isNull())
        return false;
    const QStringList overflowing = overflowingTexts(*view_->contentItem());
    for (const QString& text : overflowing)
        qInfo().noquote() << name << "text does not fit:" << text;
    const QString artifacts = qEnvironmentVariable("KESTROW_TEST_ARTIFACTS");
    if (artifacts.isEmpty())
        return overflowing.isEmpty();
    const QString file = artifacts + "/" + name + ".png";
    // The picture is written even when a text overflows, so the failure can be looked at. A name
    // such as "vpn/home-dark" first gets its "vpn" folder made.
    return QDir().mkpath(QFileInfo(file).path()) && shot.save(file) && overflowing.isEmpty();
}

} // namespace kestrow::testing
