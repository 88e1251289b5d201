// The catalogue end to end against the devserver, signed in as the demo account: the repository's lists,
// the controller's one loaded state and real connect probes to the nodes' loopback listeners; then the
// backend gone, with the cached list offered and nothing probed.
#include "Await.h"
#include "DevServerProcess.h"
#include "EitherValues.h"
#include "SignedHttp.h"
#include "core/config/AppConfig.h"
#include "core/network/ApiClient.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "features/vpn/application/ServerListCubit.h"
#include "features/vpn/infrastructure/VpnRemoteDataSource.h"
#include "features/vpn/infrastructure/VpnRepositoryImpl.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// Twelve servers, each offered with both protocols.
constexpr int kCatalogueSize = 24;
const QString kDedicatedId = QStringLiteral("dip-de-fra-1-vless");
const QString kRecommendedId = QStringLiteral("de-fra-1-vless");

} // namespace

// Qt Test runs the slots in declaration order: initTestCase() once, then init() before each test.
// The process and the remote source are shared by the whole run, while the store and repository
// are new for each test.
class VpnCatalogueTest : public QObject {
    Q_OBJECT
public:
    explicit VpnCatalogueTest(std::unique_ptr<DevServerProcess> server)
        : server_(std::move(server)) {}

private slots:
    void initTestCase() {
        SignedHttp http(*server_);
        const std::optional<Session> session =
            http.login(DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword);
        QVERIFY(session);
        const auto storage = std::make_shared<SecureStorage>();
        // The tokens have to be stored before the first catalogue call, because the ApiClient
        // below gets its session from this same storage object.
        await(storage->saveTokens(session->accessToken, session->refreshToken));
        remote_ = std::make_shared<VpnRemoteDataSource>(std::make_shared<ApiClient>(storage));
    }

    void init() {
        // A new directory gives each test an empty preference file, so favourites, recents and
        // cached lists from an earlier test can't leak in. The repository is rebuilt last because
        // it is constructed from the new store.
        dir_ = std::make_unique<QTemporaryDir>();
        preferences_ = std::make_unique<PreferenceStore>(dir_->filePath("preferences.json"));
        repository_ = std::make_shared<VpnRepositoryImpl>(remote_, *preferences_);
    }

    void loadListsDedicatedFirstAndProbesEveryNode() {
        ServerListCubit cubit(repository_);
        int loadedStates = 0;
        // Connected before load() so that no state is missed. States that already carry pings are
        // left out, so later probe results don't raise the count above one.
        connect(&cubit, &ServerListCubit::stateChanged, this, [&](const ServerListState& state) {
            loadedStates += state.status == ServerListStatus::Loaded && state.pings.isEmpty();
        });
        await(cubit.load());

        const ServerListState loaded = cubit.state();
        QCOMPARE(loadedStates, 1);
        QCOMPARE(loaded.nodes.size(), 1 + kCatalogueSize);
        QCOMPARE(loaded.nodes.first().id(), kDedicatedId);
        QVERIFY(loaded.nodes.first().isDedicated());
        QCOMPARE(loaded.nodes[1].id(), kRecommendedId);
        QCOMPARE(loaded.recommended->id(), kRecommendedId);

        // Every node answers on loopback, the dedicated one at its address alone.
        QTRY_COMPARE_WITH_TIMEOUT(cubit.state().pings.size(), 1 + kCatalogueSize, 20000);
        const ServerListState probed = cubit.state();
        qint64 lowest = std::numeric_limits<qint64>::max();
        for (const VpnNode& node : probed.nodes) {
            // value() returns an empty optional for a missing key, so an unprobed node and a
            // failed probe both stop here, before the dereference below.
            QVERIFY2(probed.pings.value(node.id()).has_value(), qPrintable(node.id()));
            lowest = std::min(lowest, *probed.pings.value(node.id()));
        }
        const VpnNode fastest = *cubit.fastest();
        QCOMPARE(*probed.pings.value(fastest.id()), lowest);
        // Ties go to the earlier node: with pings 7, 3, 3 the second node is the fastest, and
        // whatever precedes it must be strictly slower.
        for (const VpnNode& node : probed.nodes) {
            if (node.id() == fastest.id())
                break;
            QVERIFY(*probed.pings.value(node.id()) > lowest);
        }
    }

    void favouritesAndRecentsPersist() {
        ServerListCubit cubit(repository_);
        await(cubit.load());
        const VpnNode node = cubit.state().nodes[3];
        await(cubit.toggleFavorite(node.id()));
        await(cubit.saveRecent(node));

        // A second cubit starts with no state of its own, so what it shows must have come back
        // through the repository.
        ServerListCubit reopened(repository_);
        await(reopened.load());
        QVERIFY(reopened.state().isFavorite(node.id()));
        QCOMPARE(reopened.state().recents.size(), 1);
        QCOMPARE(reopened.state().recents.first(), node);
        // The stored recent comes back without a hostname, yet still compares equal to the node
        // picked from the list.
        QCOMPARE(reopened.state().recents.first().hostname(), std::nullopt);
    }

    // Runs last: it stops the server.
    void withoutTheBackendTheCacheIsOfferedAndNothingIsProbed() {
        // Fetching while the server is up fills this test's cache, which the cubit below relies
        // on.
        QCOMPARE(rightOf(await(repository_->getNodes())).size(), kCatalogueSize);
        QTemporaryDir emptyDir;
        PreferenceStore empty(emptyDir.filePath("preferences.json"));
        // Same remote source but an empty store, so there is no cached list to hide the network
        // failure.
        VpnRepositoryImpl uncached(remote_, empty);

        server_.reset();

        QCOMPARE(leftOf(await(uncached.getNodes())), Failure(NetworkFailure()));
        QCOMPARE(leftOf(await(uncached.getRecommendedNode())), Failure(NetworkFailure()));

        ServerListCubit cubit(repository_);
        await(cubit.load());
        QCOMPARE(cubit.state().status, ServerListStatus::Loaded);
        // The count is 24 and not 25: the dedicated node is absent once the backend is gone.
        QCOMPARE(cubit.state().nodes.size(), kCatalogueSize);
        QCOMPARE(cubit.state().nodes.first().id(), kRecommendedId);
        QCOMPARE(cubit.state().recommended->id(), kRecommendedId);
        // Awaiting the measurement shows that pings stay empty after it completes, not merely that
        // results are still pending.
        await(cubit.measurePings());
        QVERIFY(cubit.state().pings.isEmpty());
        QCOMPARE(cubit.fastest()->id(), kRecommendedId);
    }

private:
    std::unique_ptr<DevServerProcess> server_;
    std::shared_ptr<VpnRemoteDataSource> remote_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PreferenceStore> preferences_;
    std::shared_ptr<VpnRepositoryImpl> repository_;
};

// The order matters: the address and key are read before the server is moved into the test, and
// AppConfig is initialised before initTestCase() builds the ApiClient.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    auto server = std::make_unique<DevServerProcess>();
    AppConfig config;
    config.apiBaseUrl = server->baseUrl();
    config.signingSecret = QString::fromLatin1(server->signingKey());
    AppConfig::initialize(config);
    VpnCatalogueTest test(std::move(server));
    return QTest::qExec(&test, argc, argv);
}

#include "VpnCatalogueTest.moc"
