// The devserver's HTTP(S) server: routing with its checks, fault injection, request logging.
#pragma once

#include "Router.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace devserver {

struct Identity {
    std::string userId;
    std::string sessionId;
};

class Server : public Router {
public:
    struct Options {
        // Both or neither: HTTPS with this certificate and key, plain HTTP otherwise.
        std::optional<std::filesystem::path> certificate;
        std::optional<std::filesystem::path> privateKey;
        std::string signingKey;
        std::string adminToken;
    };
    using BearerCheck = std::function<std::optional<Identity>(const std::string& token)>;

    explicit Server(Options options);
    ~Server() override;

    // Who a bearer token belongs to; set by the accounts part before the server listens.
    void setBearerCheck(BearerCheck check);

    void signedRoute(const std::string& method, const std::string& pattern, Handler handler) override;
    void authorisedRoute(const std::string& method, const std::string& pattern, Handler handler) override;
    void openRoute(const std::string& method, const std::string& pattern, Handler handler) override;
    void openStreamedPost(const std::string& pattern, StreamedHandler handler) override;
    void adminRoute(const std::string& method, const std::string& pattern, Handler handler) override;

    // Binds (port 0 picks a free one) and answers the port, or -1.
    int bind(const std::string& host, int port);
    // Serves until stop(); blocks.
    void serve();
    void stop();
    bool isHttps() const;

private:
    enum class Check { Signature, Bearer, None, Admin };
    struct Fault;

    void add(const std::string& method, const std::string& pattern, Check check, Handler handler);
    bool signatureHolds(const httplib::Request& request, std::string& why) const;
    bool fromLoopback(const httplib::Request& request) const;
    void addFaultRoutes();
    bool applyFault(const httplib::Request& request, httplib::Response& response);

    Options options_;
    std::unique_ptr<httplib::Server> http_;
    BearerCheck bearerCheck_;
    std::mutex faultsMutex_;
    std::vector<Fault> faults_;
};

} // namespace devserver
