// The devserver as a child process for contract and integration tests: plain HTTP on a free loopback
// port, with a fresh signing key, admin token and data folder of its own; stopped when the fixture goes.
// End-to-end tests run it instead over HTTPS on the client's built-in address, inside a network
// namespace, with the key and certificate the client was built with.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace kestrow::testing {

class DevServerProcess {
public:
    // A build's own key, admin token and certificate, for a client built with them.
    struct Credentials {
        QString signingKeyFile;
        QString adminTokenFile;
        // Holds devserver-cert.pem and devserver-key.pem; they are copied into the data folder.
        QString certificateDir;
    };

    struct Options {
        bool https = false;
        // 0 keeps the server's default.
        int tokenTtlSeconds = 0;
        QStringList extraArguments;
        // "HOST:PORT"; port 0 picks a free one.
        QString listen = QStringLiteral("127.0.0.1:0");
        // Runs the server through this, e.g. "ip netns exec NAME": the program and its first arguments.
        QStringList launcher;
        // Fresh random ones when not given.
        std::optional<Credentials> credentials;
        // The server's state folder; a fresh one of the fixture's own when empty.
        QString dataDir;
        // No state folder at all: the server keeps its state in memory and makes its certificate itself.
        bool withoutDataDir = false;
    };

    DevServerProcess();
    explicit DevServerProcess(Options options);
    ~DevServerProcess();
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;

    // "http://127.0.0.1:PORT/api/v1"
    QString baseUrl() const { return baseUrl_; }
    // "http://127.0.0.1:PORT"
    QString origin() const;
    quint16 port() const;
    QByteArray signingKey() const { return signingKey_; }
    QByteArray adminToken() const { return adminToken_; }
    QByteArray certificateSha256() const { return certificateSha256_; }
    // The server's process, e.g. to read its memory figures under /proc.
    qint64 processId() const { return process_.processId(); }
    // Everything the server printed so far.
    QByteArray output();

    // What the server answers, in place of the real answer, to requests for `path` (from the server's
    // root, e.g. "/api/v1/auth/login") made with `method`, or with any method when it is empty.
    struct Fault {
        QString path;
        QString method;
        int status = 503;
        nlohmann::ordered_json body = nlohmann::ordered_json::object();
        // Sent instead of `body` as it is, JSON or not.
        std::optional<QString> raw;
        // Before the answer, in milliseconds.
        int delayMs = 0;
        // A body announced and never delivered: the connection closes under the client.
        bool drop = false;
    };
    // Through the server's admin endpoint, from the calling thread, which must reach the server: for an
    // end-to-end session from inside its network (ClientSession::insideNetwork). The fault holds until
    // the faults are cleared; false when the server did not take it.
    bool addFault(const Fault& fault);
    // Ends every fault; false when the server did not answer.
    bool clearFaults();

    static inline const QString kDemoEmail = QStringLiteral("demo@kestrow.dev");
    static inline const QString kDemoPassword = QStringLiteral("Demo-pass1");

private:
    QTemporaryDir folder_;
    QProcess process_;
    QByteArray signingKey_;
    QByteArray adminToken_;
    QByteArray certificateSha256_;
    QString baseUrl_;
};

} // namespace kestrow::testing
