/*
 * Runs the devserver as a child process and lets tests steer its faults. The constructor settles
 * the key, token and certificate files first, since the server gets their paths as arguments, then
 * starts it and blocks until its log names the address it listens on. That log file is the only
 * channel back from the child: the base URL and the certificate hash are parsed from it, and
 * origin() and port() derive from that URL. The fault calls go over signed HTTP to the running
 * server instead.
 */
#include "DevServerProcess.h"

#include "SignedHttp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QUrl>
#include <stdexcept>

namespace kestrow::testing {

namespace {

QByteArray randomHex(int bytes) {
    QByteArray raw(bytes, '\0');
    for (char& c : raw)
        c = char(QRandomGenerator::global()->bounded(256));
    return raw.toHex();
}

void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Trimmed, so that a newline ending a key or token file does not become part of the secret.
QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll().trimmed();
}

} // namespace

DevServerProcess::DevServerProcess()
    : DevServerProcess(Options{}) {}

DevServerProcess::DevServerProcess(Options options) {
    if (!folder_.isValid())
        throw std::runtime_error("no temporary folder");
    QString signingKeyFile = folder_.filePath("signing.key");
    QString adminTokenFile = folder_.filePath("admin.token");
    const QString dataDir = options.dataDir.isEmpty() ? folder_.filePath("data") : options.dataDir;
    if (const std::optional<Credentials>& given = options.credentials) {
        signingKeyFile = given->signingKeyFile;
        adminTokenFile = given->adminTokenFile;
        signingKey_ = readFile(signingKeyFile);
        adminToken_ = readFile(adminTokenFile);
        QDir().mkpath(dataDir);
        // QFile::copy does not overwrite, so the data folder must not hold these two files yet.
        for (const QString name : {"devserver-cert.pem", "devserver-key.pem"}) {
            if (!QFile::copy(given->certificateDir + "/" + name, dataDir + "/" + name))
                throw std::runtime_error("cannot copy " + name.toStdString() + " from " +
                                         given->certificateDir.toStdString());
        }
    } else {
        // Hex doubles the length: 64 random bytes make a key of 128 characters, 16 make a token of
        // 32.
        signingKey_ = randomHex(64);
        adminToken_ = randomHex(16);
        writeFile(signingKeyFile, signingKey_);
        writeFile(adminTokenFile, adminToken_);
    }
    QStringList arguments{"--listen", options.listen};
    arguments << "--signing-key-file" << signingKeyFile << "--admin-token-file" << adminTokenFile;
    if (!options.withoutDataDir)
        arguments << "--data-dir" << dataDir;
    if (!options.https)
        arguments << "--http";
    if (options.tokenTtlSeconds > 0)
        arguments << "--token-ttl" << QString::number(options.tokenTtlSeconds);
    arguments << options.extraArguments;

    // A file, not a pipe: a pipe nobody drains would fill up and stall the server's logging, and with it
    // the server.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardOutputFile(folder_.filePath("output.log"));
    const QString server = QCoreApplication::applicationDirPath() + "/kestrow-devserver";
    // With a launcher of "ip", "netns", "exec", "NAME", the program is ip and its arguments are
    // netns exec NAME, then the server's path and the server's own arguments.
    if (options.launcher.isEmpty())
        process_.start(server, arguments);
    else
        process_.start(options.launcher.first(), options.launcher.mid(1) << server << arguments);
    // With a launcher this only shows that the launcher started; the loop below waits for the
    // server itself.
    if (!process_.waitForStarted(10000))
        throw std::runtime_error("kestrow-devserver did not start: " + process_.errorString().toStdString());

    const QDeadlineTimer deadline(20000);
    while (baseUrl_.isEmpty()) {
        // A throw here skips the destructor, as the object was never completed; process_ then
        // kills the child as it is destroyed itself.
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
            throw std::runtime_error("kestrow-devserver did not come up: " + output().toStdString());
        // Serves as the pause between polls and lets QProcess notice an early exit without an
        // event loop, which keeps state() current.
        process_.waitForFinished(20);
        // Each pass rereads the whole log, so a line caught half-written is parsed again next
        // time. The check for the "/api/v1" ending keeps a truncated address from ending the wait.
        for (const QByteArray& line : output().split('\n')) {
            if (line.startsWith("certificate sha256 "))
                certificateSha256_ = line.mid(19).trimmed();
            if (line.startsWith("listening on ") && line.endsWith("/api/v1"))
                baseUrl_ = QString::fromUtf8(line.mid(13).trimmed());
        }
    }
}

DevServerProcess::~DevServerProcess() {
    // The child gets five seconds to end by itself before it is killed. It is waited for here
    // because folder_, with its log and data, is removed after this body.
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString DevServerProcess::origin() const {
    return baseUrl_.chopped(QStringLiteral("/api/v1").size());
}

quint16 DevServerProcess::port() const {
    return quint16(QUrl(baseUrl_).port());
}

QByteArray DevServerProcess::output() {
    QFile log(folder_.filePath("output.log"));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

bool DevServerProcess::addFault(const Fault& fault) {
    // A list of pairs that each start with a string becomes a JSON object. Fields left at their
    // defaults are omitted below, so an empty method sends no "method" at all.
    nlohmann::ordered_json request{
        {"path", fault.path.toStdString()}, {"status", fault.status}, {"body", fault.body}};
    if (!fault.method.isEmpty())
        request["method"] = fault.method.toStdString();
    if (fault.raw)
        request["raw"] = fault.raw->toStdString();
    if (fault.delayMs)
        request["delay"] = fault.delayMs;
    if (fault.drop)
        request["drop"] = true;
    return SignedHttp(*this).admin("POST", "/admin/faults", request).status == 200;
}

bool DevServerProcess::clearFaults() {
    return SignedHttp(*this).admin("DELETE", "/admin/faults").status == 200;
}

} // namespace kestrow::testing
