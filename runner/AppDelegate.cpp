/*
 * Carries notification events out over the push channel and answers the calls that come in on it.
 * Until setupPush() opens the channel, a tap is stored for getInitialNotification to collect; from
 * then on taps go out at once as onNotificationTap and are not stored. A device token is kept in
 * either case, and also announced when the channel is open. Notification data passes through
 * dataMap(), which uses the JSON helpers to flatten nested values to text.
 */
#include "AppDelegate.h"

#include "channel/BinaryMessenger.h"

#include <QLocale>
#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <syslog.h>
#include <utility>

namespace kestrow::runner {

namespace {

const QString kApsKey = QStringLiteral("aps");

void syslogLine(const QString& line) {
    static std::once_flag opened;
    // openlog() keeps the pointer rather than copying the name, so the name must outlive every
    // later syslog() call, as a literal does.
    std::call_once(opened, [] { openlog("kestrow-vpn", LOG_PID, LOG_USER); });
    // The fixed "%s" format keeps percent signs in the line from being read as conversions.
    syslog(LOG_NOTICE, "%s", line.toUtf8().constData());
}

// Keys are variants, so the type is checked before the text: a numeric key 5 would otherwise
// convert to "5" and match a text key.
bool hasTextKey(const UserInfo& userInfo, const QString& key) {
    return std::any_of(userInfo.cbegin(), userInfo.cend(), [&](const UserInfoEntry& entry) {
        return entry.key.typeId() == QMetaType::QString && entry.key.toString() == key;
    });
}

// Works on UTF-16 units, so a character outside the basic plane passes through as its two
// surrogates, unchanged and in order.
QString jsonText(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\b':
            out += QStringLiteral("\\b");
            break;
        case '\f':
            out += QStringLiteral("\\f");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString jsonNumber(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("null");
    // Float values arrive here widened to double, so 0.1f is written with the digits of its double
    // value, 0.10000000149011612.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // An exponent already marks the text as floating point: 443 becomes 443.0, while 1e+20 stays
    // as it is.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// Declared ahead because json() and jsonObject() call each other for nested values.
QString json(const QVariant& value);

QString jsonObject(QStringList keys, const std::function<QVariant(const QString&)>& valueOf) {
    // A hash lists its keys in no fixed order; sorting the by-value copy makes equal maps give the
    // same text.
    keys.sort();
    QStringList members;
    for (const QString& key : keys)
        members.append(jsonText(key) + QLatin1Char(':') + json(valueOf(key)));
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString json(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QStringLiteral("null");
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QString::number(value.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double:
        return jsonNumber(value.toDouble());
    case QMetaType::QString:
        return jsonText(value.toString());
    // A string list converts to a variant list here, so both kinds share the loop; an empty one
    // gives [].
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QStringList items;
        for (const QVariant& item : value.toList())
            items.append(json(item));
        return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        return jsonObject(map.keys(), [&](const QString& key) { return map.value(key); });
    }
    case QMetaType::QVariantHash: {
        const QVariantHash hash = value.toHash();
        return jsonObject(hash.keys(), [&](const QString& key) { return hash.value(key); });
    }
    default:
        return value.canConvert<QString>() ? jsonText(value.toString()) : QStringLiteral("null");
    }
}

} // namespace

// An empty sink is replaced by syslogLine here, so writeLog() can call log_ without testing it;
// calling an empty std::function would throw.
AppDelegate::AppDelegate(NotificationCenter& notifications, LogSink log, QObject* parent)
    : QObject(parent)
    , notifications_(notifications)
    , log_(log ? std::move(log) : LogSink(syslogLine)) {
    // Listening from construction on, not only from setupPush(), is what lets a tap that comes before the
    // window wakes wait in pendingTap.
    connect(&notifications_, &NotificationCenter::activated, this, &AppDelegate::didReceive);
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::setupPush(channel::BinaryMessenger& messenger) {
    // The old channel gives up its name before the new one claims it.
    pushChannel_.reset();
    pushChannel_ = std::make_unique<channel::MethodChannel>(messenger, kPushChannel);
    // The QPointer turns null when the delegate is destroyed, so a late call is still answered
    // instead of reaching a dangling pointer.
    pushChannel_->setMethodCallHandler(
        [self = QPointer<AppDelegate>(this)](const channel::MethodCall& call,
                                             const channel::MethodResult& result) {
            if (self)
                self->handlePush(call, result);
            else
                result.notImplemented();
        });
}

void AppDelegate::handlePush(const channel::MethodCall& call, const channel::MethodResult& result) {
    if (call.method == QLatin1String("requestPermissionAndRegister")) {
        // Permission on Linux is the notification service being there; there is no remote service to
        // register with, so granting registers nothing.
        notifications_.checkReachable([result](bool granted) { result.success(granted); });
    } else if (call.method == QLatin1String("getApnsToken")) {
        result.success(apnsTokenHex_ ? QVariant(*apnsTokenHex_) : QVariant());
    } else if (call.method == QLatin1String("getInitialNotification")) {
        // Taking the tap out clears it, so a second request gets null and the same tap is not
        // handled twice.
        const auto tap = std::exchange(pendingTap_, std::nullopt);
        result.success(tap ? QVariant(*tap) : QVariant());
    } else {
        result.notImplemented();
    }
}

bool AppDelegate::isRemote(const UserInfo& userInfo) {
    // "presentAlert" and "payload" are what the local-notification component puts into its own ones.
    return hasTextKey(userInfo, kApsKey) && !hasTextKey(userInfo, QStringLiteral("presentAlert")) &&
           !hasTextKey(userInfo, QStringLiteral("payload"));
}

// The map holds one value per key, so when a text key occurs twice the later entry wins. Keys that
// are not text are dropped, as is the "aps" entry.
QVariantMap AppDelegate::dataMap(const UserInfo& userInfo) {
    QVariantMap data;
    for (const UserInfoEntry& entry : userInfo) {
        if (entry.key.typeId() != QMetaType::QString || entry.key.toString() == kApsKey)
            continue;
        data.insert(entry.key.toString(), describe(entry.value));
    }
    return data;
}

// Quotes appear only around nested texts: the text a stays a, while a list of a and 1 becomes
// ["a",1].
QString AppDelegate::describe(const QVariant& value) {
    return value.typeId() == QMetaType::QString ? value.toString() : json(value);
}

// Showing does not depend on the channel: without one, onMessage is skipped and not kept for
// later, unlike a tap.
void AppDelegate::willPresent(const Notification& notification) {
    if (isRemote(notification.userInfo) && pushChannel_)
        pushChannel_->invokeMethod(QStringLiteral("onMessage"), dataMap(notification.userInfo));
    notifications_.show(notification);
}

// Taps are passed on without the isRemote() test, so those on local notifications arrive too.
// While no channel exists, a newer tap replaces the stored one.
void AppDelegate::didReceive(const UserInfo& userInfo) {
    QVariantMap data = dataMap(userInfo);
    if (pushChannel_)
        pushChannel_->invokeMethod(QStringLiteral("onNotificationTap"), data);
    else
        pendingTap_ = std::move(data);
}

void AppDelegate::deviceTokenReceived(const QByteArray& token) {
    const QString hex = QString::fromLatin1(token.toHex());
    // Stored before onToken goes out, so a getApnsToken call made in response already finds it.
    // Bytes 0x0a 0xff are kept as "0aff".
    apnsTokenHex_ = hex;
    if (pushChannel_)
        pushChannel_->invokeMethod(QStringLiteral("onToken"), hex);
    // The log gets the token's length, not its contents.
    writeLog(QStringLiteral("KTVPN-PUSH: APNs token registered (%1 bytes)").arg(token.size()));
}

void AppDelegate::remoteRegistrationFailed(const QString& description) {
    writeLog(QStringLiteral("KTVPN-PUSH: APNs registration failed: %1").arg(description));
}

void AppDelegate::writeLog(const QString& line) const {
    log_(line);
}

} // namespace kestrow::runner
