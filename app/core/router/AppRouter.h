// The application's single router: the route table, the session guard that runs before every
// navigation, and the stack of pages that QML's StackView follows.
//
// Navigations are asynchronous because the guard reads the credential store. When navigations overlap,
// the one asked for last wins: an earlier one whose guard answers later is dropped.
#pragma once

#include "core/router/RouteEntry.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <qcorotask.h>

class QJSEngine;
class QQmlEngine;

namespace kestrow {

class SecureStorage;

// Something a feature adds to another feature's page without that page knowing it: a QML component shown
// on top of the page, given a view model made for each visit (as its `viewModel` property) that lives and
// closes with the page's own.
struct PageAddition {
    QUrl component;
    std::function<QObject*(RouteEntry& entry)> viewModel;
};

struct RouteDefinition {
    QString path;
    QUrl page;
    // Makes the page's view model (and with it the controllers the route provides) when the page is
    // built; empty for pages that need none.
    std::function<QObject*(RouteEntry& entry)> viewModel;
    // Made after the page's view model, so they may use what it holds.
    QList<PageAddition> additions = {};
};

class AppRouter : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Router)
    QML_SINGLETON
    // The location of the page on top, query included.
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    // How many pages are on the stack.
    Q_PROPERTY(int depth READ depth NOTIFY locationChanged)

public:
    using SessionCheck = std::function<QCoro::Task<bool>()>;
    enum class Mode { Go, Push };

    static constexpr int kRedirectLimit = 5;
    static const QStringList& publicPaths();
    static inline const QUrl kNotFoundPage =
        QUrl(QStringLiteral("qrc:/qt/qml/Kestrow/Core/router/NotFoundPage.qml"));

    AppRouter(std::shared_ptr<SecureStorage> storage, QList<RouteDefinition> routes,
              QObject* parent = nullptr);
    AppRouter(SessionCheck hasSession, QList<RouteDefinition> routes, QObject* parent = nullptr);
    ~AppRouter() override;

    // How QML gets the registry's instance; the instance stays owned by C++.
    static AppRouter* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    QString location() const;
    int depth() const { return int(stack_.size()); }
    RouteEntry* current() const { return stack_.isEmpty() ? nullptr : stack_.last(); }

    // Replaces the whole stack by the location.
    Q_INVOKABLE void go(const QString& location, const QVariant& extra = {});
    // Puts the location on top, so that pop returns to the page below.
    Q_INVOKABLE void push(const QString& location, const QVariant& extra = {});
    // Removes the top page unless it is the last one; result is what the page closes with, handed to
    // whoever pushed it with pushForResult.
    Q_INVOKABLE void pop(const QVariant& result = {});
    Q_INVOKABLE bool canPop() const { return stack_.size() > 1; }
    // Whether a route serves the path, so that entries leading to pages this build lacks stay hidden.
    Q_INVOKABLE bool hasRoute(const QString& path) const;
    // The view is done with a page that left the stack: its entry, view model and controllers go.
    Q_INVOKABLE void release(kestrow::RouteEntry* entry);

    // go/push as a task that ends when the navigation has been applied or dropped.
    QCoro::Task<> navigate(Mode mode, QString location, QVariant extra);
    // Pushes the location and ends when that page leaves the stack, with the result it was popped with;
    // nothing when it left otherwise (a later go) or the push was overtaken by another navigation.
    QCoro::Task<QVariant> pushForResult(QString location, QVariant extra);

signals:
    void locationChanged();
    // What the view does: show entry alone, put entry on top, remove the top page.
    void replaced(kestrow::RouteEntry* entry);
    void pushed(kestrow::RouteEntry* entry);
    void popped();

private:
    // The entry shown, or null when a later navigation overtook this one.
    QCoro::Task<RouteEntry*> open(Mode mode, QString location, QVariant extra);
    // The guard's answer for a path: empty to stay, else the location to go to instead.
    QCoro::Task<QString> redirectFor(QString path);
    RouteEntry* build(const QString& location, const QVariant& extra);
    static RouteEntry* notFound(const QString& location, const QVariant& extra, const QString& error);
    void retire(RouteEntry* entry);

    SessionCheck hasSession_;
    QList<RouteDefinition> routes_;
    QList<RouteEntry*> stack_;
    QList<RouteEntry*> retired_;
    quint64 latestNavigation_ = 0;
};

} // namespace kestrow
