/*
 * Starts the harness as a child process with a temporary state folder and exchanges one JSON
 * document per line with it over standard input and output. Calls and listens draw their ids from
 * one counter, but nothing here pairs an answer with its id: next() hands out lines in the order
 * they arrive, so the caller has to match them.
 */
#include "VpnHostProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <stdexcept>

namespace kestrow::testing {

using json = nlohmann::ordered_json;

VpnHostProcess::VpnHostProcess(const QProcessEnvironment& extra, const QStringList& launcher) {
    QDir(state_.path()).mkpath("control");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KESTROW_STATE_DIR", state_.path());
    // Goes in last, so an entry in extra replaces an inherited one of the same name, and even the
    // state folder set just above.
    environment.insert(extra);
    process_.setProcessEnvironment(environment);
    // Only standard error goes through to the test's own output; standard output stays readable
    // for next().
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString harness = QCoreApplication::applicationDirPath() + "/kestrow-vpnhost";
    if (launcher.isEmpty())
        process_.start(harness, QStringList());
    else
        process_.start(launcher.first(), launcher.mid(1) << harness);
    if (!process_.waitForStarted(10000))
        throw std::runtime_error("kestrow-vpnhost did not start");
}

VpnHostProcess::~VpnHostProcess() {
    process_.kill();
    process_.waitForFinished(5000);
}

void VpnHostProcess::send(const json& line) {
    process_.write(QByteArray::fromStdString(line.dump() + "\n"));
    process_.waitForBytesWritten(5000);
}

int VpnHostProcess::call(const std::string& method, const json& args) {
    const int id = nextId_++;
    json line = {{"id", id}, {"channel", "com.harbex/vpn"}, {"method", method}};
    if (!args.is_null())
        line["args"] = args;
    send(line);
    return id;
}

void VpnHostProcess::listen(const std::string& channel) {
    send({{"id", nextId_++}, {"listen", channel}});
    // Drops the line it reads without looking at it, so output still pending must be read before
    // listening.
    next();
}

std::optional<json> VpnHostProcess::next(std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    while (!buffer_.contains('\n')) {
        // Checked only while no whole line is buffered, so lines already read are still handed out
        // after the child has exited.
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
            return std::nullopt;
        // At least 1 ms, since a negative value would make the wait endless.
        process_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        // One read may bring half a line or several; what follows the first newline waits in
        // buffer_ for the next call.
        buffer_ += process_.readAllStandardOutput();
    }
    const qsizetype end = buffer_.indexOf('\n');
    const QByteArray line = buffer_.left(end);
    buffer_.remove(0, end + 1);
    return json::parse(line.constBegin(), line.constEnd());
}

void VpnHostProcess::closeInput() {
    process_.closeWriteChannel();
}

bool VpnHostProcess::waitForExit(std::chrono::milliseconds limit) {
    return process_.waitForFinished(int(limit.count()));
}

} // namespace kestrow::testing
