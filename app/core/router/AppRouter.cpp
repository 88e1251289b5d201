/*
 * Runs each navigation as a coroutine that takes a number, asks the guard, follows its redirects
 * and only then changes the stack and signals the view. Opening a page always goes through open,
 * while pop changes the stack at once. An entry moves from stack_ to retired_ when its page
 * leaves, and is deleted by release or, at the latest, by the destructor. The newest number in
 * latestNavigation_ decides which navigation may still touch the stack, so it is compared again
 * after each wait.
 */
#include "core/router/AppRouter.h"

#include "core/di/ServiceRegistry.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/router/PageViewModel.h"
#include "core/storage/SecureStorage.h"

#include <QJSEngine>
#include <QRegularExpression>
#include <algorithm>
#include <qcorosignal.h>

namespace kestrow {

namespace {

QString pathOf(const QString& location) {
    const qsizetype end = location.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    return end < 0 ? location : location.left(end);
}

} // namespace

// Compared as whole paths, so something beneath "/login" would still need a session. "/login"
// itself must stay in the list, because the guard sends visitors without a session there.
const QStringList& AppRouter::publicPaths() {
    static const QStringList paths{
        QStringLiteral("/"),         QStringLiteral("/onboarding"),      QStringLiteral("/login"),
        QStringLiteral("/register"), QStringLiteral("/forgot-password"), QStringLiteral("/verify-email")};
    return paths;
}

AppRouter::AppRouter(std::shared_ptr<SecureStorage> storage, QList<RouteDefinition> routes, QObject* parent)
    : AppRouter([storage] { return storage->hasSession(); }, std::move(routes), parent) {}

AppRouter::AppRouter(SessionCheck hasSession, QList<RouteDefinition> routes, QObject* parent)
    : QObject(parent)
    , hasSession_(std::move(hasSession))
    , routes_(std::move(routes)) {}

// Entries are made without a QObject parent, so these two lists are what owns them.
AppRouter::~AppRouter() {
    qDeleteAll(stack_);
    qDeleteAll(retired_);
}

AppRouter* AppRouter::create(QQmlEngine*, QJSEngine*) {
    AppRouter* router = serviceRegistry().get<AppRouter>().get();
    // Without this the QML engine could take ownership of an object that the registry's shared
    // pointer already owns.
    QJSEngine::setObjectOwnership(router, QJSEngine::CppOwnership);
    return router;
}

QString AppRouter::location() const {
    return stack_.isEmpty() ? QString() : stack_.last()->location();
}

void AppRouter::go(const QString& location, const QVariant& extra) {
    launch(navigate(Mode::Go, location, extra));
}

void AppRouter::push(const QString& location, const QVariant& extra) {
    launch(navigate(Mode::Push, location, extra));
}

void AppRouter::pop(const QVariant& result) {
    if (!canPop())
        return;
    // A pop also overtakes a navigation whose guard is still running.
    ++latestNavigation_;
    // The result has to be set before retire, which hands it out through the entry's left signal.
    stack_.last()->setResult(result);
    retire(stack_.takeLast());
    emit popped();
    emit locationChanged();
}

bool AppRouter::hasRoute(const QString& path) const {
    return std::any_of(routes_.begin(), routes_.end(),
                       [&](const RouteDefinition& route) { return route.path == path; });
}

void AppRouter::release(RouteEntry* entry) {
    // An entry still on the stack, or one released before, is not in the list and is left alone.
    if (retired_.removeOne(entry))
        delete entry;
}

QCoro::Task<> AppRouter::navigate(Mode mode, QString location, QVariant extra) {
    co_await open(mode, std::move(location), std::move(extra));
}

QCoro::Task<QVariant> AppRouter::pushForResult(QString location, QVariant extra) {
    // Null when the push was overtaken, and also once the entry has been deleted.
    QPointer<RouteEntry> entry = co_await open(Mode::Push, std::move(location), std::move(extra));
    if (!entry)
        co_return QVariant();
    const QVariant result = co_await qCoro(entry.data(), &RouteEntry::left);
    co_return result;
}

QCoro::Task<RouteEntry*> AppRouter::open(Mode mode, QString location, QVariant extra) {
    // Taken before the first wait, so the order of asking counts and not the order of the guard's
    // answers: if 7 and 8 overlap, 7 resumes, finds 8 here and gives up.
    const quint64 navigation = ++latestNavigation_;
    QPointer<AppRouter> self(this);
    QString target = location;
    QString error;
    for (int redirects = 0;; ++redirects) {
        const QString redirect = co_await redirectFor(pathOf(target));
        // The router may be gone after the wait, so self is tested before the member is read.
        if (!self || navigation != latestNavigation_)
            co_return nullptr;
        if (redirect.isEmpty())
            break;
        // With a limit of 5, five redirects are followed and a sixth ends on the error page.
        if (redirects == kRedirectLimit) {
            error = QStringLiteral("too many redirects, the last to %1").arg(redirect);
            break;
        }
        target = redirect;
    }

    RouteEntry* entry = error.isEmpty() ? build(target, extra) : notFound(target, extra, error);
    if (mode == Mode::Go || stack_.isEmpty()) {
        // The new stack is in place before the old entries retire, so code woken by left already
        // sees the new page as current.
        for (RouteEntry* left : std::exchange(stack_, {entry}))
            retire(left);
        emit replaced(entry);
    } else {
        stack_.append(entry);
        emit pushed(entry);
    }
    emit locationChanged();
    co_return entry;
}

QCoro::Task<QString> AppRouter::redirectFor(QString path) {
    if (publicPaths().contains(path))
        co_return QString();
    const bool signedIn = co_await hasSession_();
    co_return signedIn ? QString() : QStringLiteral("/login");
}

RouteEntry* AppRouter::build(const QString& location, const QVariant& extra) {
    const QString path = pathOf(location);
    for (const RouteDefinition& route : routes_) {
        if (route.path != path)
            continue;
        auto* entry = new RouteEntry(location, path, extra, route.page);
        if (route.viewModel)
            entry->setViewModel(route.viewModel(*entry));
        // The addition's factory is called unchecked, unlike the page's own, so it must be set and
        // must return an object.
        for (const PageAddition& addition : route.additions)
            entry->addAddition(addition.component, addition.viewModel(*entry));
        return entry;
    }
    return notFound(location, extra, QStringLiteral("no route for location: %1").arg(location));
}

RouteEntry* AppRouter::notFound(const QString& location, const QVariant& extra, const QString& error) {
    auto* entry = new RouteEntry(location, QString(), extra, kNotFoundPage);
    entry->setError(error);
    return entry;
}

void AppRouter::retire(RouteEntry* entry) {
    // The page may still be on screen during its exit transition, so only its controllers stop now; the
    // entry itself goes when the view releases it.
    if (auto* viewModel = qobject_cast<PageViewModel*>(entry->viewModel()))
        viewModel->close();
    for (QObject* addition : entry->additionViewModels()) {
        if (auto* viewModel = qobject_cast<PageViewModel*>(addition))
            viewModel->close();
    }
    // Listed before left goes out, so that a listener can already release the entry.
    retired_.append(entry);
    emit entry->left(entry->result());
}

} // namespace kestrow
