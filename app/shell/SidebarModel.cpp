/*
 * Supplies the sidebar with the account's address, the entries that have a route, and sign-out.
 * Construction starts reading the address from secure storage, and emailChanged follows if one is
 * found. The account session is fetched on first request and kept until the model is destroyed,
 * while signOut() works through a session it gets from the registry for that purpose.
 */
#include "shell/SidebarModel.h"

#include "core/config/AppVersion.h"
#include "core/di/ServiceRegistry.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/router/AppRouter.h"
#include "core/session/Session.h"
#include "core/storage/SecureStorage.h"
#include "shell/ShellLayout.h"

#include <QDebug>
#include <QJSEngine>
#include <QPointer>

namespace kestrow {

namespace {

// The session is nobody else's: this task keeps it alive until its sign-out has run.
QCoro::Task<> logOut(std::shared_ptr<Session> session) {
    co_await session->signOut();
}

} // namespace

SidebarModel::SidebarModel(QObject* parent)
    : QObject(parent) {
    launch(readEmail());
}

SidebarModel::~SidebarModel() {
    // Set only if accountSession() was called; otherwise there is nothing to close.
    if (session_)
        session_->close();
}

QString SidebarModel::initial() const {
    const QString address = email();
    return address.isEmpty() ? QStringLiteral("?") : address.left(1).toUpper();
}

QVariantList SidebarModel::entries() const {
    const AppRouter& router = *serviceRegistry().get<AppRouter>();
    QVariantList offered;
    for (const QVariant& entry : ShellLayout::entries()) {
        // Filters by route and keeps ShellLayout's order.
        if (router.hasRoute(entry.toMap().value(QStringLiteral("path")).toString()))
            offered.append(entry);
    }
    return offered;
}

QString SidebarModel::versionLine() const {
    return kestrow::versionLine();
}

void SidebarModel::signOut() {
    ServiceRegistry& registry = serviceRegistry();
    // The sign-out task is started first and not awaited, so the login page opens without waiting
    // for it to finish.
    launch(logOut(registry.get<Session>()));
    registry.get<AppRouter>()->go(QStringLiteral("/login"));
}

QObject* SidebarModel::accountSession() {
    // Only the first call fetches a session and starts its check; later calls return the same
    // object.
    if (!session_) {
        session_ = serviceRegistry().get<Session>();
        // Handed out through a call, which would otherwise give QML's collector a say over it.
        QJSEngine::setObjectOwnership(session_.get(), QJSEngine::CppOwnership);
        launch(session_->checkAgain());
    }
    return session_.get();
}

QCoro::Task<> SidebarModel::readEmail() {
    // Taken before the wait, because the model can be destroyed while storage is still answering.
    QPointer<SidebarModel> self(this);
    const std::shared_ptr<SecureStorage> storage = serviceRegistry().get<SecureStorage>();
    std::optional<QString> email;
    try {
        email = co_await storage->getUserEmail();
    } catch (const SecureStorageError& error) {
        // Without the keychain the sidebar simply shows no account.
        qWarning().noquote() << "[Sidebar] e-mail address not readable:" << error.what();
        co_return;
    }
    // self is tested before email_ is touched. With no stored address, nothing changes and no
    // signal is sent.
    if (!self || !email)
        co_return;
    email_ = email;
    emit emailChanged();
}

} // namespace kestrow
