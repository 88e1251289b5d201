// kestrow-notification-server: the tests' notification server as a program of its own, for a session bus
// the test cannot reach itself (the client's, inside a network namespace). It serves the bus it is started
// on, appends every event to a JSON-lines log and takes the user's acts from a FIFO:
//   kestrow-notification-server --log FILE --control FIFO
// Log lines, each an object with "event":
//   started  pid                              the server owns the name; ids start again from 1
//   notify   id replacesId app icon summary body actions hints timeout
//   close    id open                          a CloseNotification, and whether the id was on screen
//   closed   id reason                        NotificationClosed sent
//   action   id action                        ActionInvoked sent
//   tap      id action done                   the user's tap, and whether it reached a notification
//   dismiss  id done
// Control lines: "tap ID [ACTION]" (ACTION defaults to "default"), "dismiss ID". The server leaves with its
// bus.
#include "NotificationServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using kestrow::testing::NotificationServer;

namespace {

class EventLog {
public:
    explicit EventLog(const QString& path)
        : file_(path) {}
    bool open() { return file_.open(QIODevice::WriteOnly | QIODevice::Append); }
    void write(const QJsonObject& event) {
        file_.write(QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n');
        file_.flush();
    }

private:
    QFile file_;
};

// Reads whole lines from the FIFO. It is held open for writing too, so that a writer closing it is no end
// of file and the next writer is read as well.
class ControlFifo : public QObject {
public:
    ControlFifo(int fd, std::function<void(const QByteArray&)> onLine)
        : fd_(fd)
        , onLine_(std::move(onLine))
        , notifier_(fd, QSocketNotifier::Read) {
        connect(&notifier_, &QSocketNotifier::activated, this, &ControlFifo::readAvailable);
    }
    ~ControlFifo() override { ::close(fd_); }

private:
    void readAvailable() {
        char chunk[4096];
        ssize_t got = 0;
        while ((got = ::read(fd_, chunk, sizeof chunk)) > 0)
            pending_.append(chunk, qsizetype(got));
        for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
            const QByteArray line = pending_.left(end).trimmed();
            pending_.remove(0, end + 1);
            if (!line.isEmpty())
                onLine_(line);
        }
    }

    int fd_;
    std::function<void(const QByteArray&)> onLine_;
    QSocketNotifier notifier_;
    QByteArray pending_;
};

int openFifo(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    ::unlink(name.constData());
    if (::mkfifo(name.constData(), 0600) != 0)
        return -1;
    return ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

QJsonValue hintValue(const QVariant& value) {
    // D-Bus bytes, such as "urgency", are numbers; JSON would make them characters.
    if (value.metaType().id() == QMetaType::UChar)
        return value.toInt();
    return QJsonValue::fromVariant(value);
}

QJsonObject hintsObject(const QVariantMap& hints) {
    QJsonObject object;
    for (auto it = hints.cbegin(); it != hints.cend(); ++it)
        object.insert(it.key(), hintValue(it.value()));
    return object;
}

QJsonObject record(const char* event, uint id) {
    return {{QStringLiteral("event"), QLatin1String(event)}, {QStringLiteral("id"), qint64(id)}};
}

// Carries out one control line; false when it is no command.
bool perform(NotificationServer& server, EventLog& log, const QByteArray& line) {
    const QList<QByteArray> words = line.simplified().split(' ');
    bool numeric = false;
    const uint id = words.value(1).toUInt(&numeric);
    if (!numeric)
        return false;
    if (words.first() == "tap" && words.size() <= 3) {
        const QString action = words.size() == 3 ? QString::fromUtf8(words.at(2)) : QStringLiteral("default");
        const bool done = server.tap(id, action);
        QJsonObject event = record("tap", id);
        event.insert("action", action);
        event.insert("done", done);
        log.write(event);
        return true;
    }
    if (words.first() == "dismiss" && words.size() == 2) {
        QJsonObject event = record("dismiss", id);
        event.insert("done", server.dismiss(id));
        log.write(event);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const qsizetype logAt = arguments.indexOf("--log");
    const qsizetype controlAt = arguments.indexOf("--control");
    if (arguments.size() != 5 || logAt < 1 || controlAt < 1) {
        std::fputs("usage: kestrow-notification-server --log FILE --control FIFO\n", stderr);
        return 2;
    }
    EventLog log(arguments.value(logAt + 1));
    if (!log.open()) {
        std::fprintf(stderr, "kestrow-notification-server: cannot write %s\n",
                     qPrintable(arguments.value(logAt + 1)));
        return 1;
    }
    // Before the name is taken: once a notification is logged, a tap can be sent.
    const int fd = openFifo(arguments.value(controlAt + 1));
    if (fd < 0) {
        std::fprintf(stderr, "kestrow-notification-server: cannot make the FIFO %s: %s\n",
                     qPrintable(arguments.value(controlAt + 1)), std::strerror(errno));
        return 1;
    }

    std::unique_ptr<NotificationServer> server;
    try {
        server = std::make_unique<NotificationServer>();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "kestrow-notification-server: %s\n", failure.what());
        return 1;
    }
    QObject::connect(server.get(), &NotificationServer::notified, server.get(),
                     [&log](uint id, uint replacesId, const NotificationServer::Shown& shown) {
                         QJsonObject event = record("notify", id);
                         event.insert("replacesId", qint64(replacesId));
                         event.insert("app", shown.appName);
                         event.insert("icon", shown.appIcon);
                         event.insert("summary", shown.summary);
                         event.insert("body", shown.body);
                         event.insert("actions", QJsonArray::fromStringList(shown.actions));
                         event.insert("hints", hintsObject(shown.hints));
                         event.insert("timeout", shown.expireTimeout);
                         log.write(event);
                     });
    QObject::connect(server.get(), &NotificationServer::closeAsked, server.get(),
                     [&log](uint id, bool wasOpen) {
                         QJsonObject event = record("close", id);
                         event.insert("open", wasOpen);
                         log.write(event);
                     });
    QObject::connect(server.get(), &NotificationServer::closed, server.get(),
                     [&log](uint id, NotificationServer::CloseReason reason) {
                         QJsonObject event = record("closed", id);
                         event.insert("reason", int(reason));
                         log.write(event);
                     });
    QObject::connect(server.get(), &NotificationServer::actionInvoked, server.get(),
                     [&log](uint id, const QString& action) {
                         QJsonObject event = record("action", id);
                         event.insert("action", action);
                         log.write(event);
                     });
    const ControlFifo control(fd, [&](const QByteArray& line) {
        if (!perform(*server, log, line))
            std::fprintf(stderr, "kestrow-notification-server: not a command: %s\n", line.constData());
    });
    log.write({{QStringLiteral("event"), QStringLiteral("started")},
               {QStringLiteral("pid"), QCoreApplication::applicationPid()}});

    // A bus that goes away says nothing to the objects on it; whoever ends the session expects its
    // programs to leave with it.
    QTimer busWatch;
    QObject::connect(&busWatch, &QTimer::timeout, &app, [&server] {
        if (!server->connected())
            QCoreApplication::exit(0);
    });
    busWatch.start(200);
    return app.exec();
}
