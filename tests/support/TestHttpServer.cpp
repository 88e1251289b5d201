// The loopback HTTP(S) server of the integration tests, on cpp-httplib with a certificate made in memory.
#include "TestHttpServer.h"

#include <QCryptographicHash>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <httplib.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kestrow::testing {

QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const {
    for (const auto& entry : headers)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

namespace {

struct X509Deleter {
    void operator()(X509* p) const { X509_free(p); }
};
struct KeyDeleter {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;

void check(bool ok, const char* what) {
    if (!ok)
        qFatal("TestHttpServer: %s failed", what);
}

// A leaf certificate a client accepts for https://127.0.0.1 once it trusts it, valid from an hour ago so
// a clock a little behind does not reject it.
std::pair<X509Ptr, KeyPtr> makeSelfSignedCertificate() {
    KeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "EC key generation");
    X509Ptr cert(X509_new());
    check(cert != nullptr, "X509_new");
    X509* x = cert.get();
    check(X509_set_version(x, X509_VERSION_3) == 1, "X509_set_version");

    std::unique_ptr<BIGNUM, decltype(&BN_free)> serial(BN_new(), BN_free);
    check(serial && BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1, "serial number");
    check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(x)) != nullptr, "serial number");

    check(X509_gmtime_adj(X509_getm_notBefore(x), -60 * 60) != nullptr, "notBefore");
    check(X509_gmtime_adj(X509_getm_notAfter(x), 24 * 60 * 60) != nullptr, "notAfter");
    check(X509_set_pubkey(x, key.get()) == 1, "X509_set_pubkey");

    X509_NAME* name = X509_get_subject_name(x);
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                     reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0) == 1,
          "subject");
    check(X509_set_issuer_name(x, name) == 1, "issuer");

    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    const std::pair<int, const char*> extensions[] = {
        {NID_basic_constraints, "critical,CA:FALSE"},
        {NID_key_usage, "critical,digitalSignature"},
        {NID_ext_key_usage, "serverAuth"},
        {NID_subject_key_identifier, "hash"},
        {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
    };
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* extension = X509V3_EXT_nconf_nid(nullptr, &ctx, nid, value);
        check(extension != nullptr, "certificate extension");
        const bool added = X509_add_ext(x, extension, -1) == 1;
        X509_EXTENSION_free(extension);
        check(added, "X509_add_ext");
    }
    check(X509_sign(x, key.get(), EVP_sha256()) > 0, "X509_sign");
    return {std::move(cert), std::move(key)};
}

QByteArray derSha256(X509* cert) {
    unsigned char* der = nullptr;
    const int length = i2d_X509(cert, &der);
    check(length > 0, "i2d_X509");
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayView(der, length), QCryptographicHash::Sha256).toHex();
    OPENSSL_free(der);
    return digest;
}

QByteArray toBytes(const std::string& s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

// httplib 0.11 percent-decodes Request::path; Request::target is the request-target as sent.
RecordedRequest record(const httplib::Request& req) {
    RecordedRequest recorded;
    recorded.method = toBytes(req.method);
    const QByteArray target = toBytes(req.target);
    const qsizetype question = target.indexOf('?');
    recorded.path = question < 0 ? target : target.left(question);
    recorded.query = question < 0 ? QByteArray() : target.mid(question + 1);
    // httplib adds the connection's addresses as headers of its own; they never came from the client.
    const std::map<std::string, std::string> added = {{"REMOTE_ADDR", req.remote_addr},
                                                      {"REMOTE_PORT", std::to_string(req.remote_port)},
                                                      {"LOCAL_ADDR", req.local_addr},
                                                      {"LOCAL_PORT", std::to_string(req.local_port)}};
    std::map<std::string, bool> skipped;
    for (const auto& [name, value] : req.headers) {
        const auto it = added.find(name);
        if (it != added.end() && it->second == value && !skipped[name]) {
            skipped[name] = true;
            continue;
        }
        recorded.headers.append({toBytes(name), toBytes(value)});
    }
    recorded.body = toBytes(req.body);
    recorded.clientPort = quint16(req.remote_port);
    return recorded;
}

// httplib 0.11's stop() only closes the listening socket: a worker waiting for the next request on an
// idle keep-alive connection (or for a first request that never comes) sits out the whole keep-alive
// timeout. Shutting those connections down wakes it at once. Each descriptor is duplicated before it is
// examined, so a descriptor closed and reused by another thread meanwhile is never touched: what gets
// shut down is always a connected socket whose local end is this server's address.
void shutDownAcceptedConnections(quint16 port) {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return;
    const int own = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == own)
            continue;
        const int copy = fcntl(int(fd), F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            continue;
        sockaddr_in local{}, peer{};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        int type = 0;
        socklen_t typeLength = sizeof type;
        if (getsockname(copy, reinterpret_cast<sockaddr*>(&local), &localLength) == 0 &&
            local.sin_family == AF_INET && local.sin_addr.s_addr == htonl(INADDR_LOOPBACK) &&
            ntohs(local.sin_port) == port && getsockopt(copy, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 &&
            type == SOCK_STREAM && getpeername(copy, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0)
            shutdown(copy, SHUT_RDWR);
        close(copy);
    }
    closedir(dir);
}

} // namespace

struct TestHttpServer::Impl {
    Tls tls = Tls::Off;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    quint16 port = 0;
    QByteArray certificateSha256;

    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    bool listenReturned = false;
    std::map<std::pair<QByteArray, QByteArray>, Handler> routes;
    QList<RecordedRequest> requests;

    void serve(const httplib::Request& req, httplib::Response& res) {
        RecordedRequest recorded = record(req);
        Handler handler;
        {
            std::lock_guard lock(mutex);
            requests.append(recorded);
            const auto it = routes.find({recorded.method, recorded.path});
            if (it != routes.end())
                handler = it->second;
        }
        const CannedResponse response =
            handler ? handler(recorded) : CannedResponse{404, R"({"error":"not found"})"};
        if (response.delayMs > 0) {
            // Interrupted by the destructor, which would otherwise wait for the delay to run out.
            std::unique_lock lock(mutex);
            stopped.wait_for(lock, std::chrono::milliseconds(response.delayMs), [this] { return stopping; });
        }
        res.status = response.status;
        for (const auto& [name, value] : response.headers)
            res.set_header(name.toStdString(), value.toStdString());
        if (response.contentType.isEmpty())
            res.body = response.body.toStdString();
        else
            res.set_content(response.body.toStdString(), response.contentType.toStdString());
    }
};

TestHttpServer::TestHttpServer(Tls tls)
    : d(std::make_unique<Impl>()) {
    d->tls = tls;
    if (tls == Tls::SelfSigned) {
        const auto [cert, key] = makeSelfSignedCertificate();
        d->certificateSha256 = derSha256(cert.get());
        // The server's SSL context takes references of its own; ours are freed on return.
        d->server = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
    } else {
        d->server = std::make_unique<httplib::Server>();
    }
    check(d->server->is_valid(), "server set-up");

    // Idle keep-alive connections hold a worker each; the default pool of 8 could starve a test that
    // keeps several clients alive.
    d->server->new_task_queue = [] { return new httplib::ThreadPool(32); };
    // Headers and body go out in separate writes; without this Nagle holds the body back for the
    // client's delayed acknowledgement, some 40 ms a request.
    d->server->set_tcp_nodelay(true);
    const auto serve = [impl = d.get()](const httplib::Request& req, httplib::Response& res) {
        impl->serve(req, res);
    };
    const std::string any = R"(.*)";
    d->server->Get(any, serve);
    d->server->Post(any, serve);
    d->server->Put(any, serve);
    d->server->Patch(any, serve);
    d->server->Delete(any, serve);
    d->server->Options(any, serve);

    const int port = d->server->bind_to_any_port("127.0.0.1");
    check(port > 0 && port <= 0xffff, "binding 127.0.0.1");
    d->port = quint16(port);

    d->thread = std::thread([impl = d.get()] {
        // A client that hangs up before the answer is written turns the write into SIGPIPE, which would
        // end the test process. The worker threads are started from this thread and inherit the mask.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        impl->server->listen_after_bind();
        std::lock_guard lock(impl->mutex);
        impl->listenReturned = true;
        impl->stopped.notify_all();
    });

    // The socket already listens, but stop() does nothing before the accept loop has started.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::unique_lock lock(d->mutex);
    while (!d->server->is_running()) {
        check(!d->listenReturned && std::chrono::steady_clock::now() < deadline, "starting the server");
        d->stopped.wait_for(lock, std::chrono::milliseconds(1));
    }
}

TestHttpServer::~TestHttpServer() {
    d->server->stop();
    // Connections go down before delayed answers are released, so a client waiting on one sees the
    // server vanish rather than receive the answer.
    shutDownAcceptedConnections(d->port);
    std::unique_lock lock(d->mutex);
    d->stopping = true;
    d->stopped.notify_all();
    // The accept loop returns only after its workers have finished; a connection accepted just before
    // stop() may only show up on a later round.
    while (!d->stopped.wait_for(lock, std::chrono::milliseconds(20), [this] { return d->listenReturned; })) {
        lock.unlock();
        shutDownAcceptedConnections(d->port);
        lock.lock();
    }
    lock.unlock();
    d->thread.join();
}

QUrl TestHttpServer::baseUrl() const {
    const QString scheme = d->tls == Tls::SelfSigned ? QStringLiteral("https") : QStringLiteral("http");
    return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(d->port));
}

quint16 TestHttpServer::port() const {
    return d->port;
}

QByteArray TestHttpServer::certificateSha256() const {
    return d->certificateSha256;
}

void TestHttpServer::route(const QByteArray& method, const QByteArray& path, Handler handler) {
    std::lock_guard lock(d->mutex);
    d->routes[{method, path}] = std::move(handler);
}

void TestHttpServer::route(const QByteArray& method, const QByteArray& path, CannedResponse fixed) {
    route(method, path, [fixed](const RecordedRequest&) { return fixed; });
}

QList<RecordedRequest> TestHttpServer::requests() const {
    std::lock_guard lock(d->mutex);
    return d->requests;
}

int TestHttpServer::count(const QByteArray& method, const QByteArray& path) const {
    std::lock_guard lock(d->mutex);
    return int(std::count_if(d->requests.cbegin(), d->requests.cend(),
                             [&](const RecordedRequest& r) { return r.method == method && r.path == path; }));
}

} // namespace kestrow::testing
