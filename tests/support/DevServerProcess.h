// The devserver as a child process for contract and integration tests: plain HTTP on a free loopback
// port, with a fresh signing key, admin token and data folder of its own; stopped when the fixture goes.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace kestrow::testing {

class DevServerProcess {
public:
    struct Options {
        bool https = false;
        // 0 keeps the server's default.
        int tokenTtlSeconds = 0;
        QStringList extraArguments;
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
    // Everything the server printed so far.
    QByteArray output();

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
