/*
 * Checks and dispatches HTTP requests for the devserver on top of httplib, and can injure chosen
 * paths with configured faults. A request first meets the faults in the pre-routing handler, then
 * the lambda that add wrapped around its route, which runs the checks of that route's kind, parses
 * the body and calls the handler inside answerFailures. Streamed uploads have a wrapper of their
 * own without those checks. Worker threads share the fault list under faultsMutex_, while the
 * bearer check is read without a lock. The order of calls is therefore: construct, set the bearer
 * check and register routes, bind, serve, and stop from another thread.
 */
#include "Server.h"

#include "Clock.h"
#include "Crypto.h"

#include <functional>
#include <iostream>
#include <thread>

namespace devserver {

namespace {

// Five minutes, or 300,000 ms, allowed in either direction, so a client clock may run ahead as
// well as behind.
constexpr int64_t kTimestampWindowMs = 5 * 60 * 1000;
// JSON bodies of the API; the speed test's upload path takes more.
constexpr std::size_t kMaxJsonBody = 1 << 20;
// 64 MiB, enforced by httplib while it reads a body; add applies the smaller limit of 1 MiB to the
// routes it checks.
constexpr std::size_t kMaxAnyBody = 64 << 20;

// The path as it was sent, still percent-encoded and without its query: "/a%20b?x=1" gives
// "/a%20b". The signature is computed over this form, so the decoded request.path would not match
// for such a path; it serves only when target is empty. Without a '?' find gives npos and substr
// keeps the whole text.
std::string rawPath(const httplib::Request& request) {
    const std::string& target = request.target.empty() ? request.path : request.target;
    return target.substr(0, target.find('?'));
}

void answer(httplib::Response& response, int status, const std::string& message) {
    response.status = status;
    response.set_content(json{{"statusCode", status}, {"message", message}}.dump(), "application/json");
}

// A handler's refusal is answered 400 with its message; anything else it throws, 500, and logged.
void answerFailures(const httplib::Request& request, httplib::Response& response,
                    const std::function<void()>& run) {
    // BadRequest does not derive from std::exception, so it needs its own catch. An exception of
    // any further type passes both and reaches the exception handler set in the constructor. The
    // client gets only a general text for a 500; the details go to the log.
    try {
        run();
    } catch (const BadRequest& bad) {
        answer(response, 400, bad.message);
    } catch (const std::exception& error) {
        std::cerr << "devserver: " << request.method << ' ' << rawPath(request) << " failed: " << error.what()
                  << std::endl;
        answer(response, 500, "Internal server error");
    }
}

} // namespace

// One configured fault, matched by exact path, not by a route's pattern. An empty method matches
// all methods. A delay combines with either of the other two effects, and drop wins over status
// when both are set.
struct Server::Fault {
    std::string method;
    std::string path;
    int delayMs = 0;
    std::optional<int> status;
    json body;
    // Sent as it is instead of `body`: what a broken proxy or server answers instead of JSON.
    std::optional<std::string> raw;
    bool drop = false;
};

Server::Server(Options options)
    : options_(std::move(options)) {
    if (options_.certificate && options_.privateKey)
        http_ =
            std::make_unique<httplib::SSLServer>(options_.certificate->c_str(), options_.privateKey->c_str());
    else
        http_ = std::make_unique<httplib::Server>();
    // httplib reports an unusable certificate or key only through is_valid, so it is asked before
    // anything else is set up.
    if (!http_->is_valid())
        throw std::runtime_error("the server could not be set up (certificate or key unreadable?)");
    http_->set_tcp_nodelay(true);
    http_->set_payload_max_length(kMaxAnyBody);
    // httplib takes ownership of the pool. A delayed fault sleeps on one of these 16 threads, so
    // 16 such requests at once hold up all others.
    http_->new_task_queue = [] { return new httplib::ThreadPool(16); };
    // Runs before a route is chosen, so a fault also works on a path that has no route. Handled
    // ends the request with the fault's answer; Unhandled lets routing go on.
    http_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        return applyFault(request, response) ? httplib::Server::HandlerResponse::Handled
                                             : httplib::Server::HandlerResponse::Unhandled;
    });
    http_->set_logger([](const httplib::Request& request, const httplib::Response& response) {
        std::cout << request.method << ' ' << rawPath(request) << ' ' << response.status << std::endl;
    });
    http_->set_error_handler([](const httplib::Request&, httplib::Response& response) {
        // httplib calls this for error statuses in general, including those the handlers set. Only
        // an empty body is filled in, which keeps their own messages.
        if (response.body.empty())
            answer(response, response.status, response.status == 404 ? "Not found" : "Request failed");
    });
    // Catches what is thrown outside answerFailures, for example by the bearer check.
    http_->set_exception_handler([](const httplib::Request&, httplib::Response& response,
                                    std::exception_ptr) { answer(response, 500, "Internal server error"); });
    addFaultRoutes();
}

Server::~Server() {
    stop();
}

// Call this before serve, as worker threads read the function unlocked. Until it is set,
// authorised routes answer 401.
void Server::setBearerCheck(BearerCheck check) {
    bearerCheck_ = std::move(check);
}

bool Server::isHttps() const {
    return options_.certificate.has_value();
}

void Server::signedRoute(const std::string& method, const std::string& pattern, Handler handler) {
    add(method, pattern, Check::Signature, std::move(handler));
}
void Server::authorisedRoute(const std::string& method, const std::string& pattern, Handler handler) {
    add(method, pattern, Check::Bearer, std::move(handler));
}
void Server::openRoute(const std::string& method, const std::string& pattern, Handler handler) {
    add(method, pattern, Check::None, std::move(handler));
}
void Server::openStreamedPost(const std::string& pattern, StreamedHandler handler) {
    // The third parameter makes httplib choose its streaming form of Post, which leaves the body
    // unread until the handler pulls it through reader. Hence request.body is empty here and
    // call.body stays null.
    auto serve = [handler = std::move(handler)](const httplib::Request& request, httplib::Response& response,
                                                const httplib::ContentReader& reader) {
        Call call{request, response, nullptr, {}, {}};
        answerFailures(request, response, [&] { handler(call, reader); });
    };
    http_->Post(pattern, serve);
}

void Server::adminRoute(const std::string& method, const std::string& pattern, Handler handler) {
    add(method, pattern, Check::Admin, std::move(handler));
}

void Server::add(const std::string& method, const std::string& pattern, Check check, Handler handler) {
    auto serve = [this, check, handler = std::move(handler)](const httplib::Request& request,
                                                             httplib::Response& response) {
        Call call{request, response, nullptr, {}, {}};
        if (check == Check::Admin) {
            if (!fromLoopback(request) ||
                !constantTimeEquals(request.get_header_value("X-Admin-Token"), options_.adminToken)) {
                answer(response, 403, "Admin access only from this machine with the admin token");
                return;
            }
        }
        // A bearer route passes this check too, so a request with a good token but a bad signature
        // is refused before the token is looked at.
        if (check == Check::Signature || check == Check::Bearer) {
            std::string why;
            if (!signatureHolds(request, why)) {
                answer(response, 401, why);
                return;
            }
        }
        if (check == Check::Bearer) {
            const std::string authorization = request.get_header_value("Authorization");
            const std::string prefix = "Bearer ";
            std::optional<Identity> identity;
            // rfind from position 0 is a starts-with test, and the prefix is case-sensitive:
            // "Bearer abc" hands "abc" to the check.
            if (authorization.rfind(prefix, 0) == 0 && bearerCheck_)
                identity = bearerCheck_(authorization.substr(prefix.size()));
            if (!identity) {
                answer(response, 401, "Unauthorized");
                return;
            }
            call.userId = identity->userId;
            call.sessionId = identity->sessionId;
        }
        // Parsing waits until the checks have passed, so a refused request costs no parse. Open
        // routes skip it: their call.body is null even when a body was sent, and they read
        // request.body themselves.
        if (check != Check::None && !request.body.empty()) {
            if (request.body.size() > kMaxJsonBody) {
                answer(response, 413, "Request body too large");
                return;
            }
            // The false turns off parse exceptions; bad input comes back as a discarded value,
            // which the next test turns into a 400.
            call.body = json::parse(request.body, nullptr, false);
            if (call.body.is_discarded()) {
                answer(response, 400, "Request body is not valid JSON");
                return;
            }
        }
        answerFailures(request, response, [&] { handler(call); });
    };
    // Method names are compared exactly, so an unknown or lower-case one throws while routes are
    // being registered, not when a request arrives.
    if (method == "GET")
        http_->Get(pattern, serve);
    else if (method == "POST")
        http_->Post(pattern, serve);
    else if (method == "PATCH")
        http_->Patch(pattern, serve);
    else if (method == "PUT")
        http_->Put(pattern, serve);
    else if (method == "DELETE")
        http_->Delete(pattern, serve);
    else
        throw std::invalid_argument("unsupported method " + method);
}

bool Server::signatureHolds(const httplib::Request& request, std::string& why) const {
    const std::string timestamp = request.get_header_value("X-Request-Timestamp");
    const std::string signature = request.get_header_value("X-API-Signature");
    if (timestamp.empty() || signature.empty()) {
        why = "Missing request signature";
        return false;
    }
    // Fifteen digits always fit into 64 bits, so stoll below cannot throw, and a sign or a space
    // is refused here.
    if (timestamp.size() > 15 || timestamp.find_first_not_of("0123456789") != std::string::npos) {
        why = "Invalid request timestamp";
        return false;
    }
    if (std::llabs(std::stoll(timestamp) - nowMs()) > kTimestampWindowMs) {
        why = "Request timestamp outside the allowed window";
        return false;
    }
    // Four parts joined by newlines: timestamp, method, path and the body's hash in hexadecimal.
    // The client must build the same bytes; an empty body still contributes the hash of the empty
    // string.
    const std::string signedText =
        timestamp + "\n" + request.method + "\n" + rawPath(request) + "\n" + sha256Hex(request.body);
    if (!constantTimeEquals(hmacSha256Hex(options_.signingKey, signedText), signature)) {
        why = "Invalid request signature";
        return false;
    }
    return true;
}

// The last form is how an IPv4 loopback client appears on a socket that accepts both IPv6 and
// IPv4.
bool Server::fromLoopback(const httplib::Request& request) const {
    return request.remote_addr == "127.0.0.1" || request.remote_addr == "::1" ||
           request.remote_addr == "::ffff:127.0.0.1";
}

void Server::addFaultRoutes() {
    adminRoute("POST", "/admin/faults", [this](Call& call) {
        Fault fault;
        fault.path = call.text("path");
        fault.method = call.optionalText("method").value_or("");
        if (call.body.contains("delay")) {
            if (!call.body["delay"].is_number_integer() || call.body["delay"].get<int>() < 0)
                throw BadRequest{"\"delay\" must be a number of milliseconds"};
            fault.delayMs = call.body["delay"].get<int>();
        }
        // "body" and "raw" are read only along with a status; without "body" the answer is an
        // empty JSON object.
        if (call.body.contains("status")) {
            if (!call.body["status"].is_number_integer())
                throw BadRequest{"\"status\" must be an HTTP status"};
            fault.status = call.body["status"].get<int>();
            fault.body = call.body.value("body", json::object());
            fault.raw = call.optionalText("raw");
        }
        fault.drop = call.optionalFlag("drop").value_or(false);
        // A delay of 0 counts as none, so a fault that would change nothing is refused.
        if (!fault.delayMs && !fault.status && !fault.drop)
            throw BadRequest{"a fault needs \"delay\", \"status\" or \"drop\""};
        std::lock_guard lock(faultsMutex_);
        faults_.push_back(fault);
        call.reply(json{{"faults", faults_.size()}});
    });
    adminRoute("DELETE", "/admin/faults", [this](Call& call) {
        std::lock_guard lock(faultsMutex_);
        faults_.clear();
        call.reply(json{{"faults", 0}});
    });
}

bool Server::applyFault(const httplib::Request& request, httplib::Response& response) {
    // A copy, so that the lock is released before the sleep below and the list can be changed
    // meanwhile.
    std::optional<Fault> fault;
    {
        std::lock_guard lock(faultsMutex_);
        // There is no early exit, so the fault added last wins among several that match.
        for (const Fault& candidate : faults_) {
            if (candidate.path == rawPath(request) &&
                (candidate.method.empty() || candidate.method == request.method))
                fault = candidate;
        }
    }
    if (!fault)
        return false;
    if (fault->delayMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(fault->delayMs));
    if (fault->drop) {
        // Announces a body and never delivers it: the connection closes under the client.
        response.set_content_provider(1024, "application/json",
                                      [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        return true;
    }
    if (fault->status) {
        response.status = *fault->status;
        response.set_content(fault->raw ? *fault->raw : fault->body.dump(), "application/json");
        // Answered before the request's body was read: that body would otherwise be taken for the next
        // request on a kept-alive connection.
        response.set_header("Connection", "close");
        return true;
    }
    // A fault with only a delay ends here, and the request goes on to its normal route, late.
    return false;
}

// Answers the port in use, or -1 on failure; port 0 lets the system choose a free one. Connections
// are accepted only once serve runs.
int Server::bind(const std::string& host, int port) {
    if (port == 0)
        return http_->bind_to_any_port(host);
    return http_->bind_to_port(host, port) ? port : -1;
}

// Blocks the calling thread until stop is called.
void Server::serve() {
    http_->listen_after_bind();
}

void Server::stop() {
    if (http_)
        http_->stop();
}

} // namespace devserver
