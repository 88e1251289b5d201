/*
 * Talks to a notification server in another process through files alone. The constructor writes
 * the service file from which the bus starts it; after that, what is on screen is worked out by
 * replaying the server's log, and the user's acts go into its FIFO and are answered in the same
 * log. Nothing is cached between calls, so each one reads the log afresh. The waiting methods
 * sleep between reads and block the calling thread without running its event loop.
 */
#include "NotificationStandIn.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace kestrow::testing {

using json = nlohmann::ordered_json;

namespace {

// A word of a service file's Exec line, which the bus splits as a shell would.
QString quoted(QString word) {
    // Each quote inside closes the quoted part, adds an escaped quote and opens it again: it's
    // becomes 'it'\''s'.
    return "'" + word.replace("'", R"('\'')") + "'";
}

// A missing field reads as empty, while one that is not a string makes value() throw.
QString text(const json& event, const char* name) {
    return QString::fromStdString(event.value(name, std::string()));
}

} // namespace

NotificationStandIn::NotificationStandIn(const QString& folder, const QString& dataHome)
    : folder_(folder) {
    // Only the folders and the service file are made here; the log and the FIFO appear when the
    // server starts.
    const QString services = dataHome + "/dbus-1/services";
    if (!QDir().mkpath(folder_) || !QDir().mkpath(services))
        throw std::runtime_error("cannot make " + folder_.toStdString() + " or " + services.toStdString());
    QFile service(services + "/org.freedesktop.Notifications.service");
    const QByteArray content =
        "[D-BUS Service]\n"
        "Name=org.freedesktop.Notifications\n"
        "Exec=" +
        QStringList{quoted(program()), "--log", quoted(logPath()), "--control", quoted(controlPath())}
            .join(' ')
            .toUtf8() +
        "\n";
    if (!service.open(QIODevice::WriteOnly) || service.write(content) != content.size())
        throw std::runtime_error("cannot write " + service.fileName().toStdString());
}

QString NotificationStandIn::program() {
    // Needs a QCoreApplication to exist, since the folder is taken from it.
    return QCoreApplication::applicationDirPath() + "/kestrow-notification-server";
}

QString NotificationStandIn::logPath() const {
    return folder_ + "/notifications.jsonl";
}

QString NotificationStandIn::controlPath() const {
    return folder_ + "/control";
}

QList<json> NotificationStandIn::events() const {
    QFile log(logPath());
    // No log yet means the server has not started, which is not an error.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QList<json> events;
    // A line the server is still writing has no line end yet.
    for (const QByteArray& line : log.readAll().split('\n')) {
        // Parsing without exceptions turns a cut-off line, and the empty piece after the last line
        // end, into a value that is no object, so both are skipped.
        const json event = json::parse(line.toStdString(), nullptr, false);
        if (event.is_object())
            events << event;
    }
    return events;
}

// Replays the log from the start: notify 1, notify 2, closed 1 leaves only 2.
QList<NotificationStandIn::Notification> NotificationStandIn::shown() const {
    QList<Notification> shown;
    for (const json& event : events()) {
        const std::string kind = event.value("event", std::string());
        const uint id = event.value("id", 0u);
        const auto at = std::find_if(shown.begin(), shown.end(), [id](const Notification& notification) {
            return notification.id == id;
        });
        if (kind == "started") {
            // A restarted server holds nothing and numbers from 1 again, so older entries would be
            // mistaken for its new ones.
            shown.clear();
        } else if (kind == "closed" && at != shown.end()) {
            shown.erase(at);
        } else if (kind == "notify") {
            QStringList actions;
            for (const json& action : event.value("actions", json::array()))
                actions << QString::fromStdString(action.get<std::string>());
            Notification notification{id,
                                      text(event, "app"),
                                      text(event, "summary"),
                                      text(event, "body"),
                                      actions,
                                      event.value("hints", json::object())};
            // A replacement keeps its place in the list, so waitFor, searching from the end, ranks
            // it by when its id first appeared.
            if (at != shown.end())
                *at = notification;
            else
                shown << notification;
        }
    }
    return shown;
}

std::optional<NotificationStandIn::Notification>
NotificationStandIn::waitFor(const QString& summary, std::chrono::milliseconds limit) const {
    const QDeadlineTimer deadline(limit);
    for (;;) {
        // The log is read before the deadline is checked, so even a limit of zero looks once.
        const QList<Notification> now = shown();
        for (auto it = now.crbegin(); it != now.crend(); ++it) {
            if (it->summary == summary)
                return *it;
        }
        if (deadline.hasExpired())
            return std::nullopt;
        QThread::msleep(50);
    }
}

std::optional<bool> NotificationStandIn::tap(uint id, std::chrono::milliseconds limit,
                                             const QString& action) const {
    // The action has to be a single word: the server splits the line at spaces and logs no tap for
    // a line of four words, so the wait would run to its limit.
    return act("tap " + QByteArray::number(id) + " " + action.toUtf8(), "tap", id, limit);
}

std::optional<bool> NotificationStandIn::dismiss(uint id, std::chrono::milliseconds limit) const {
    return act("dismiss " + QByteArray::number(id), "dismiss", id, limit);
}

// Sends one command and recognises its answer by counting: the log must gain a line with this
// event and id.
std::optional<bool> NotificationStandIn::act(const QByteArray& command, const char* event, uint id,
                                             std::chrono::milliseconds limit) const {
    const auto answers = [&] {
        QList<json> found;
        for (const json& line : events()) {
            if (line.value("event", std::string()) == event && line.value("id", 0u) == id)
                found << line;
        }
        return found;
    };
    // Counted before sending, so a quick answer is not missed and older ones are not taken for it.
    // With two taps of id 3 already logged, only a third ends the wait.
    const qsizetype before = answers().size();
    // Without a reader, opening fails at once rather than waiting for one.
    const int fd = ::open(QFile::encodeName(controlPath()).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // The server acts on whole lines only, so the line end is what releases the command. A write
    // this short to a FIFO goes in complete or not at all.
    const QByteArray line = command + "\n";
    const bool written = ::write(fd, line.constData(), size_t(line.size())) == line.size();
    ::close(fd);
    if (!written)
        return std::nullopt;
    const QDeadlineTimer deadline(limit);
    for (;;) {
        const QList<json> now = answers();
        if (now.size() > before)
            return now.last().value("done", false);
        // Nothing here means no answer in time; the server may still carry the command out later.
        if (deadline.hasExpired())
            return std::nullopt;
        QThread::msleep(20);
    }
}

} // namespace kestrow::testing
