/*
 * Asks polkit over the system bus whether this process may perform the unlock action.
 * isAvailable() and authenticate() share check(): the first asks without a prompt and needs only a
 * valid answer, the second allows a prompt and needs a positive one. Interactive checks list a
 * cancellation id while they wait, and cancelAuthentication() uses those ids to withdraw them.
 */
#include "core/devicelock/BiometricAuth.h"

#include "core/storage/PreferenceStore.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDebug>
#include <QUuid>
#include <limits>
#include <qcorodbuspendingcall.h>

namespace kestrow {

namespace {

const QString kService = QStringLiteral("org.freedesktop.PolicyKit1");
const QString kPath = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");
const QString kInterface = QStringLiteral("org.freedesktop.PolicyKit1.Authority");
constexpr uint kAllowUserInteraction = 0x1;
// A person may take their time at the prompt; the caller decides how long to wait, not the bus.
constexpr int kInteractiveCallTimeoutMs = std::numeric_limits<int>::max();

// polkit identifies the asker by its connection to the system bus, which names exactly this process
// without the reuse races of a process id.
QDBusArgument subjectOf(const QDBusConnection& bus) {
    // Builds the (sa{sv}) structure polkit expects for a subject: a kind, then a map of its
    // properties.
    QDBusArgument subject;
    subject.beginStructure();
    subject << QStringLiteral("system-bus-name") << QVariantMap{{QStringLiteral("name"), bus.baseService()}};
    subject.endStructure();
    return subject;
}

QDBusArgument noDetails() {
    QDBusArgument details;
    // The key and value types are given explicitly so that the empty map still has the signature
    // a{ss}.
    details.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    details.endMap();
    return details;
}

} // namespace

BiometricAuth::BiometricAuth(PreferenceStore& preferences)
    : preferences_(preferences) {}

QCoro::Task<bool> BiometricAuth::isAvailable() {
    const std::optional<Answer> answer = co_await check(Interaction::None);
    // A refusal counts as available too: polkit reports an unknown action as an error, so a
    // well-formed answer shows that it knows this one.
    co_return answer.has_value();
}

bool BiometricAuth::isEnabled() const {
    return preferences_.getBool(kEnabledKey).value_or(false);
}

bool BiometricAuth::setEnabled(bool value) {
    return preferences_.setBool(kEnabledKey, value);
}

QCoro::Task<bool> BiometricAuth::authenticate() {
    const std::optional<Answer> answer = co_await check(Interaction::Allowed);
    co_return answer && answer->authorized;
}

void BiometricAuth::cancelAuthentication() {
    QDBusConnection bus = QDBusConnection::systemBus();
    // The list is emptied before the cancel calls go out, so a second cancel does not repeat them.
    // The waiting checks finish through their own replies.
    for (const QString& id : std::exchange(*openChecks_, {})) {
        QDBusMessage cancel = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                             QStringLiteral("CancelCheckAuthorization"));
        cancel << id;
        bus.asyncCall(cancel);
    }
}

QCoro::Task<std::optional<BiometricAuth::Answer>> BiometricAuth::check(Interaction interaction) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        co_return std::nullopt;
    const bool interactive = interaction == Interaction::Allowed;
    const QString cancellationId =
        QStringLiteral("kestrow-unlock-") + QUuid::createUuid().toString(QUuid::Id128);
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CheckAuthorization"));
    // The arguments follow CheckAuthorization's order: subject, action, details, flags,
    // cancellation id. A silent check sends an empty id because there is no prompt to withdraw.
    call << QVariant::fromValue(subjectOf(bus)) << kActionId << QVariant::fromValue(noDetails())
         << uint(interactive ? kAllowUserInteraction : 0) << (interactive ? cancellationId : QString());
    // The coroutine holds its own reference to the list because this object may be gone when the
    // reply arrives; after the await no member of the object is touched.
    const std::shared_ptr<QStringList> openChecks = openChecks_;
    if (interactive)
        *openChecks << cancellationId;
    // A timeout of -1 selects the bus's default, enough for a check that waits for nobody.
    const QDBusMessage reply = co_await bus.asyncCall(call, interactive ? kInteractiveCallTimeoutMs : -1);
    // Does nothing for a silent check, or when cancelAuthentication() has already taken the id.
    openChecks->removeOne(cancellationId);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qInfo().noquote() << "[BiometricAuth] polkit did not answer:" << reply.errorName()
                          << reply.errorMessage();
        co_return std::nullopt;
    }
    const auto result = reply.arguments().constFirst().value<QDBusArgument>();
    // Checked before extraction, since reading a QDBusArgument of another shape does not give
    // usable values.
    if (result.currentSignature() != QLatin1String("(bba{ss})")) {
        qInfo().noquote() << "[BiometricAuth] unexpected polkit answer" << result.currentSignature();
        co_return std::nullopt;
    }
    Answer answer;
    bool challenge = false;
    QMap<QString, QString> details;
    result.beginStructure();
    // The fields must be read in the order they were sent; challenge and details are read only to
    // walk the structure to its end.
    result >> answer.authorized >> challenge >> details;
    result.endStructure();
    co_return answer;
}

} // namespace kestrow
