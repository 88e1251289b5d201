// What the client itself adds to a connect: the time from the tap reaching the connection controller to
// the PROTECTED state, less the time its requests to the backend were out and less the helper's own time,
// from the host's connect request landing in the control folder to the helper's "up" landing there.
//
// The pieces are the real ones, run as ConnectThroughHostTest runs them: the devserver on loopback, the
// native host on a thread of its own inside a network namespace of this run, and the helper daemon with
// its simulated engine (a real tunnel interface) in that namespace. It connects several times and
// disconnects in between. Printed as plain lines; Google Benchmark's options, which ./dev bench passes
// to every benchmark, are ignored.
#include "Await.h"
#include "ControlWatch.h"
#include "DevServerProcess.h"
#include "HostThread.h"
#include "Moments.h"
#include "NetworkNamespace.h"
#include "OwnKeyring.h"
#include "SignedHttp.h"
#include "channel/LocalMessengerLink.h"
#include "core/config/AppConfig.h"
#include "core/network/ApiClient.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "features/vpn/application/ConnectionBloc.h"
#include "features/vpn/infrastructure/ConnectionRemoteDataSource.h"
#include "features/vpn/infrastructure/ConnectionRepositoryImpl.h"
#include "features/vpn/infrastructure/VpnMethodChannel.h"
#include "helper/HelperFixture.h"
#include "platform/PlatformServices.h"
#include "vpn/ControlDirectory.h"
#include "vpn/VpnPlugin.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>

using namespace kestrow;
using namespace kestrow::testing;
using namespace kestrow::bench;
using namespace std::chrono_literals;

namespace {

constexpr int kCountedConnects = 7;
constexpr std::chrono::milliseconds kStepLimit{45000};
constexpr double kGoalMs = 30.0;

// From the first connect request after `since` to the first "up" after that request.
std::optional<double> helperMs(const ControlWatch& watch, Clock::time_point since) {
    const std::optional<Clock::time_point> request = watch.requestAfter(since);
    if (!request)
        return std::nullopt;
    const std::optional<Clock::time_point> up = watch.upAfter(*request);
    if (!up)
        return std::nullopt;
    return millisecondsBetween(*request, *up);
}

struct Span {
    Clock::time_point start;
    Clock::time_point end;
};

// Milliseconds of [from, to] during which at least one of the spans was open.
double coveredMs(std::vector<Span> spans, Clock::time_point from, Clock::time_point to) {
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    double covered = 0;
    Clock::time_point reached = from;
    for (const Span& span : spans) {
        const Clock::time_point start = std::max(span.start, reached);
        const Clock::time_point end = std::min(span.end, to);
        if (end > start) {
            covered += millisecondsBetween(start, end);
            reached = end;
        }
    }
    return covered;
}

// Every request of the client to the backend, from the moment it leaves the interceptor chain for the
// network to its answer. Added last, it sees each request after it was signed and given its token.
class BackendTimes : public Interceptor {
public:
    explicit BackendTimes(std::function<void()> answered)
        : answered_(std::move(answered)) {}

    QCoro::Task<RequestStep> onRequest(HttpRequest request) override {
        open_.emplace(key(request), Clock::now());
        co_return request;
    }
    void onResponse(const HttpResponse& response) override { close(response.request); }
    QCoro::Task<ErrorStep> onError(HttpError error) override {
        close(error.request());
        co_return error;
    }

    std::vector<Span> spans() const {
        std::vector<Span> all;
        for (const auto& [request, span] : done_)
            all.push_back(span);
        return all;
    }
    // Whether a request of `method` to a path ending in `pathEnd` was answered after `since`.
    bool answered(const QByteArray& method, const QString& pathEnd, Clock::time_point since) const {
        return std::any_of(done_.begin(), done_.end(), [&](const auto& entry) {
            return entry.first.first == method && entry.first.second.endsWith(pathEnd) &&
                   entry.second.end >= since;
        });
    }

private:
    using Key = std::pair<QByteArray, QString>;
    static Key key(const HttpRequest& request) { return {request.method, request.url().path()}; }

    void close(const HttpRequest& request) {
        const auto found = open_.find(key(request));
        if (found == open_.end())
            return;
        done_.emplace_back(found->first, Span{found->second, Clock::now()});
        open_.erase(found);
        answered_();
    }

    std::function<void()> answered_;
    std::multimap<Key, Clock::time_point> open_;
    std::vector<std::pair<Key, Span>> done_;
};

// Runs the event loop until `done` holds, looked at again on every wake(); false when the limit passed.
class Waiter {
public:
    bool until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        if (done())
            return true;
        done_ = done;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop_, &QEventLoop::quit);
        deadline.start(limit);
        loop_.exec();
        done_ = nullptr;
        return done();
    }
    void wake() {
        if (done_ && done_())
            loop_.quit();
    }

private:
    QEventLoop loop_;
    std::function<bool()> done_;
};

struct Round {
    double totalMs = 0;
    double backendMs = 0;
    double helperMs = 0;
    double overheadMs() const { return totalMs - backendMs - helperMs; }
};

void printLine(const char* what, const std::vector<Round>& rounds, double (*of)(const Round&),
               const char* after = "") {
    std::vector<double> values;
    for (const Round& round : rounds)
        values.push_back(of(round));
    const Figures figures = figuresOf(values);
    std::printf("  %-44s median %8.1f ms  min %8.1f ms  max %8.1f ms%s\n", what, figures.median, figures.min,
                figures.max, after);
}

// Why a run could not be set up: skipped where this machine cannot make network namespaces, a failure
// otherwise.
struct SetUpProblem {
    bool skipped = false;
    QString reason;
};

class ConnectRun {
public:
    // Everything stands once this returns nothing.
    std::optional<SetUpProblem> setUp() {
        try {
            ns_ = std::make_unique<NetworkNamespace>();
        } catch (const std::exception& error) {
            return SetUpProblem{.skipped = true, .reason = QString::fromUtf8(error.what())};
        }
        server_ = std::make_unique<DevServerProcess>();
        AppConfig config;
        config.apiBaseUrl = server_->baseUrl();
        config.signingSecret = QString::fromLatin1(server_->signingKey());
        AppConfig::initialize(config);
        SignedHttp http(*server_);
        const std::optional<Session> session =
            http.login(DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword);
        if (!session)
            return SetUpProblem{.reason = QStringLiteral("the demo account could not sign in")};
        auto storage = std::make_shared<SecureStorage>();
        await(storage->saveTokens(session->accessToken, session->refreshToken));
        api_ = std::make_shared<ApiClient>(storage);
        backend_ = std::make_shared<BackendTimes>([this] { waiter_.wake(); });
        api_->client().addInterceptor(backend_);

        QFile version(state_.filePath("version"));
        if (!version.open(QIODevice::WriteOnly) || version.write("1\n") != 2)
            return SetUpProblem{.reason = QStringLiteral("cannot write the helper's version file")};
        version.close();
        daemon_ = std::make_unique<HelperDaemon>(*ns_, state_.path(), state_.filePath("daemon.log"));
        const QString controlPath = state_.filePath("control");
        if (!runner::ControlDirectory(controlPath).waitForStatus(QStringLiteral("idle"), 10s))
            return SetUpProblem{.reason = QStringLiteral("the helper did not start: ") +
                                          QString::fromUtf8(daemon_->log())};
        watch_ = std::make_unique<ControlWatch>(controlPath);

        qputenv("KESTROW_STATE_DIR", QFile::encodeName(state_.path()));
        hostThread_ = std::make_unique<runner::HostThread>();
        plugin_ = new runner::VpnPlugin(link_.hostSide(), runner::makeVpnPlatform());
        plugin_->moveToThread(hostThread_.get());
        QString entered;
        QMetaObject::invokeMethod(
            plugin_,
            [&] {
                try {
                    ns_->enterOnCurrentThread();
                } catch (const std::exception& error) {
                    entered = QString::fromUtf8(error.what());
                    return;
                }
                plugin_->registerPlugin();
            },
            Qt::BlockingQueuedConnection);
        if (!entered.isEmpty())
            return SetUpProblem{.skipped = true,
                                .reason =
                                    QStringLiteral("the host could not enter the namespace: ") + entered};

        preferences_ = std::make_unique<PreferenceStore>(preferencesDir_.filePath("preferences.json"));
        bloc_ = std::make_unique<ConnectionBloc>(
            std::make_shared<ConnectionRepositoryImpl>(std::make_shared<ConnectionRemoteDataSource>(api_)),
            std::make_shared<VpnMethodChannel>(link_.appSide()), ConnectionPreferences(*preferences_));
        QObject::connect(bloc_.get(), &ConnectionBloc::stateChanged, [this](const ConnectionState& state) {
            if (state.is(ConnectionState::Kind::Connected) && !protectedAt_)
                protectedAt_ = Clock::now();
            waiter_.wake();
        });
        return std::nullopt;
    }

    ~ConnectRun() {
        if (bloc_)
            bloc_->close();
        if (plugin_)
            QMetaObject::invokeMethod(plugin_, &QObject::deleteLater);
    }

    // One connect from the tap to PROTECTED, then a disconnect until the backend ended the record.
    std::variant<Round, QString> connectOnce() {
        protectedAt_.reset();
        const Clock::time_point tap = Clock::now();
        bloc_->connectRequested(std::nullopt, std::nullopt, false);
        waiter_.until([&] { return protectedAt_ || bloc_->state().is(ConnectionState::Kind::Failed); },
                      kStepLimit);
        if (!protectedAt_)
            return QStringLiteral("the connect did not reach PROTECTED: ") + bloc_->state().message() + "\n" +
                   QString::fromUtf8(daemon_->log());
        const std::optional<double> helper = helperMs(*watch_, tap);
        if (!helper)
            return QStringLiteral("the helper's request and \"up\" were not both seen");
        const Round round{.totalMs = millisecondsBetween(tap, *protectedAt_),
                          .backendMs = coveredMs(backend_->spans(), tap, *protectedAt_),
                          .helperMs = *helper};

        const QString id = bloc_->state().connection()->id;
        const Clock::time_point disconnectTap = Clock::now();
        bloc_->disconnectRequested();
        const bool ended = waiter_.until(
            [&] {
                return bloc_->state() == ConnectionState::idle() &&
                       backend_->answered("DELETE", QStringLiteral("/connections/") + id, disconnectTap);
            },
            kStepLimit);
        if (!ended)
            return QStringLiteral("the disconnect did not finish");
        return round;
    }

private:
    Waiter waiter_;
    std::unique_ptr<DevServerProcess> server_;
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<BackendTimes> backend_;
    std::unique_ptr<NetworkNamespace> ns_;
    QTemporaryDir state_;
    std::unique_ptr<HelperDaemon> daemon_;
    std::unique_ptr<ControlWatch> watch_;
    channel::LocalMessengerLink link_;
    std::unique_ptr<runner::HostThread> hostThread_;
    runner::VpnPlugin* plugin_ = nullptr;
    QTemporaryDir preferencesDir_;
    std::unique_ptr<PreferenceStore> preferences_;
    std::unique_ptr<ConnectionBloc> bloc_;
    std::optional<Clock::time_point> protectedAt_;
};

int runConnects() {
    ConnectRun run;
    std::optional<SetUpProblem> problem;
    try {
        problem = run.setUp();
    } catch (const std::exception& error) {
        problem = SetUpProblem{.reason = QString::fromUtf8(error.what())};
    }
    if (problem && problem->skipped) {
        std::printf("connect: skipped, %s\n", qPrintable(problem->reason));
        return 0;
    }
    if (problem) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(problem->reason));
        return 1;
    }
    // The first connect of the run opens the connection to the backend and makes the helper's first
    // engine: it is shown apart from the others.
    std::vector<Round> rounds;
    for (int i = 0; i <= kCountedConnects; ++i) {
        std::variant<Round, QString> outcome = run.connectOnce();
        if (const auto* failure = std::get_if<QString>(&outcome)) {
            std::fprintf(stderr, "connect: %s\n", qPrintable(*failure));
            return 1;
        }
        rounds.push_back(std::get<Round>(outcome));
    }
    const Round first = rounds.front();
    rounds.erase(rounds.begin());
    std::printf(
        "Connect, tap to PROTECTED, the first of the run: total %.1f ms, backend %.1f ms, helper %.1f ms, "
        "client overhead %.1f ms\n",
        first.totalMs, first.backendMs, first.helperMs, first.overheadMs());
    std::printf("Connect, tap to PROTECTED, over the %d connects after it:\n", kCountedConnects);
    printLine("total", rounds, [](const Round& r) { return r.totalMs; });
    printLine("backend (client's requests out)", rounds, [](const Round& r) { return r.backendMs; });
    printLine("helper (connect request to \"up\")", rounds, [](const Round& r) { return r.helperMs; });
    char goal[64];
    std::snprintf(goal, sizeof goal, "  (goal: at most %.0f ms)", kGoalMs);
    printLine(
        "client overhead (total - backend - helper)", rounds, [](const Round& r) { return r.overheadMs(); },
        goal);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (geteuid() != 0) {
        std::printf("connect: skipped, needs root to create network namespaces\n");
        return 0;
    }
    if (!kestrow::bench::inOwnKeyring(argc, argv))
        return 1;
    QCoreApplication app(argc, argv);
    // The controller's and the client's debug lines would bury the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    return runConnects();
}
