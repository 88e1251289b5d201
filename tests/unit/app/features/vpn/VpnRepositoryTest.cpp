// The catalogue repository over a stand-in backend and a real preference file: the offline cache and its
// fallbacks, the recommendation from the cache, favourites and recents with their limit, de-duplication
// and storage failures.
#include "Await.h"
#include "EitherValues.h"
#include "core/storage/PreferenceStore.h"
#include "features/vpn/infrastructure/VpnRemoteDataSource.h"
#include "features/vpn/infrastructure/VpnRepositoryImpl.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

// Answers with the lists it is given, or throws the failure it is given.
class FakeRemote : public VpnRemoteDataSource {
public:
    // Starts out empty, which is still a successful answer for getNodes(), while getRecommended()
    // turns it into a failure.
    QList<VpnNodeModel> nodes;
    QList<VpnNodeModel> dedicated;
    // While set, getNodes() and getRecommended() throw it, but getDedicatedNodes() ignores it. The
    // repository shares this object, so a test can go offline halfway through by assigning here.
    std::optional<Failure> failure;

    QCoro::Task<QList<VpnNodeModel>> getNodes() override {
        // Thrown inside a coroutine, so the exception is kept in the task and surfaces where the
        // task is awaited.
        if (failure)
            throw *failure;
        co_return nodes;
    }
    QCoro::Task<VpnNodeModel> getRecommended() override {
        if (failure)
            throw *failure;
        // first() must not be called on an empty list.
        if (nodes.isEmpty())
            throw Failure(UnknownFailure());
        co_return nodes.first();
    }
    QCoro::Task<QList<VpnNodeModel>> getDedicatedNodes() override { co_return dedicated; }
};

// The hostname, address, port 9443 and dedicated flag differ on purpose from what a node read back
// from storage has (none, none, 443, false), so a test can tell a stored copy from the backend's
// own node.
VpnNodeModel node(const QString& id, const QString& protocol = "vless_reality") {
    return VpnNodeModel(VpnNode({.id = id,
                                 .name = "Node " + id,
                                 .country = "DE",
                                 .countryName = "Germany",
                                 .protocol = protocol,
                                 .hostname = "127.0.0.1",
                                 .port = 9443,
                                 .isDedicated = true,
                                 .ipAddress = "127.0.0.1"}));
}

// Keeps order and repeats, so comparing its result also checks the sequence.
QStringList idsOf(const QList<VpnNode>& nodes) {
    QStringList ids;
    for (const VpnNode& node : nodes)
        ids << node.id();
    return ids;
}

} // namespace

// The tests wait for each repository task with await(), then take the result with rightOf() or the
// failure with leftOf(). For a write, an empty leftOf() means that it reported no failure.
class VpnRepositoryTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row, so no cache, favourites or
    // failure carries over. The folder comes first because the store's path lies in it, and the
    // repository last because it needs both the store and the backend.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        preferences_ = std::make_unique<PreferenceStore>(dir_->filePath("preferences.json"));
        remote_ = std::make_shared<FakeRemote>();
        repository_ = std::make_unique<VpnRepositoryImpl>(remote_, *preferences_);
    }

    void fetchedListIsCachedWithoutProbeFieldsAndServedOffline() {
        remote_->nodes = {node("a"), node("b", "nembra")};
        const QList<VpnNode> online = rightOf(await(repository_->getNodes()));
        QCOMPARE(idsOf(online), QStringList({"a", "b"}));
        QCOMPARE(online.first().hostname(), QString("127.0.0.1"));
        // The cache is a list of strings, one JSON text per node, in the order of the answer.
        QCOMPARE(preferences_->getStringList(VpnRepositoryImpl::kNodeCacheKey)->first(),
                 node("a").toJsonText());

        // The fake still holds its nodes but now throws, so the next list can only come from the
        // cache.
        remote_->failure = NetworkFailure();
        const QList<VpnNode> offline = rightOf(await(repository_->getNodes()));
        // The lists compare equal although the online nodes have a hostname and the cached ones do
        // not. Equality of nodes does not cover that field, so the loop below checks the dropped
        // fields one by one.
        QCOMPARE(offline, online);
        for (const VpnNode& cached : offline) {
            QCOMPARE(cached.hostname(), std::nullopt);
            QCOMPARE(cached.ipAddress(), std::nullopt);
            QCOMPARE(cached.port(), 443);
            QVERIFY(!cached.isDedicated());
        }
    }

    void emptyAnswerIsCachedAsEmpty() {
        // An older entry is in place so that the successful empty answer has something to replace.
        // If it were left, a later offline call would bring back a node the backend no longer
        // lists.
        QVERIFY(preferences_->setStringList(VpnRepositoryImpl::kNodeCacheKey, {node("old").toJsonText()}));
        QCOMPARE(rightOf(await(repository_->getNodes())), QList<VpnNode>());
        QCOMPARE(preferences_->getStringList(VpnRepositoryImpl::kNodeCacheKey), QStringList());
    }

    // Without anything usable cached, the backend's failure is what the caller gets.
    void offlineWithoutUsableCacheFails_data() {
        QTest::addColumn<QStringList>("cache");
        QTest::newRow("no cache") << QStringList();
        // The first entry is good, yet one broken entry makes the whole cache unusable: no partial
        // list is served.
        QTest::newRow("entry not JSON") << QStringList({node("a").toJsonText(), "{oops"});
        // Well-formed JSON that has an id but lacks the rest of a node.
        QTest::newRow("entry not a node") << QStringList({R"({"id":"a"})"});
    }
    void offlineWithoutUsableCacheFails() {
        QFETCH(QStringList, cache);
        // The "no cache" row leaves the key unwritten, which is not the same as a stored empty
        // list.
        if (!cache.isEmpty())
            QVERIFY(preferences_->setStringList(VpnRepositoryImpl::kNodeCacheKey, cache));
        remote_->failure = NetworkFailure();
        QCOMPARE(leftOf(await(repository_->getNodes())), Failure(NetworkFailure()));
        QCOMPARE(leftOf(await(repository_->getRecommendedNode())), Failure(NetworkFailure()));
    }

    void recommendedFallsBackToTheFirstCachedNodeThatIsNotNembra_data() {
        QTest::addColumn<QStringList>("protocols");
        QTest::addColumn<QString>("expected");
        // n0 is nembra and is skipped, so n1 is the first match, ahead of n2.
        QTest::newRow("mixed") << QStringList({"nembra", "vless_reality", "vless_reality"}) << "n1";
        // With no other protocol to choose, the first cached node is taken after all.
        QTest::newRow("all nembra") << QStringList({"nembra", "nembra"}) << "n0";
    }
    void recommendedFallsBackToTheFirstCachedNodeThatIsNotNembra() {
        QFETCH(QStringList, protocols);
        QFETCH(QString, expected);
        for (int i = 0; i < protocols.size(); ++i)
            remote_->nodes << node("n" + QString::number(i), protocols[i]);
        // Called only to fill the cache, hence the unused result. Without it the recommendation
        // would have nothing to fall back on.
        await(repository_->getNodes());
        // A server failure leads to the cache just as a network failure does.
        remote_->failure = ServerFailure("Service unavailable");
        QCOMPARE(rightOf(await(repository_->getRecommendedNode())).id(), expected);
    }

    void recommendedIsTheBackendsFirstNodeWhenOnline() {
        // The nembra node comes first and is still returned: the protocol matters only when
        // choosing from the cache.
        remote_->nodes = {node("first", "nembra"), node("second")};
        QCOMPARE(rightOf(await(repository_->getRecommendedNode())).id(), QString("first"));
    }

    void dedicatedNodesPassThrough() {
        remote_->dedicated = {node("dip")};
        const QList<VpnNode> dedicated = rightOf(await(repository_->getDedicatedNodes()));
        QCOMPARE(idsOf(dedicated), QStringList({"dip"}));
        // The flag survives here, unlike in the offline list, where it reads as false.
        QVERIFY(dedicated.first().isDedicated());
    }

    void toggleFavoriteAppendsRemovesAndRestores() {
        // The repeated "x" is written straight to the store, to show that toggling another id
        // leaves existing repeats and their order alone.
        QVERIFY(preferences_->setStringList(VpnRepositoryImpl::kFavoritesKey, {"x", "y", "x"}));
        QVERIFY(!leftOf(await(repository_->toggleFavorite("z"))));
        QCOMPARE(rightOf(await(repository_->getFavoriteNodeIds())), QStringList({"x", "y", "x", "z"}));
        QVERIFY(!leftOf(await(repository_->toggleFavorite("z"))));
        QCOMPARE(rightOf(await(repository_->getFavoriteNodeIds())), QStringList({"x", "y", "x"}));
        // Only the first of a repeated id goes.
        QVERIFY(!leftOf(await(repository_->toggleFavorite("x"))));
        QCOMPARE(rightOf(await(repository_->getFavoriteNodeIds())), QStringList({"y", "x"}));
    }

    void recentsKeepTheLatestTenOnceEach() {
        // Eleven saves, n0 to n10, are one more than the limit. The newest goes to the front and
        // n0, the oldest, drops out, leaving n10 down to n1.
        for (int i = 0; i < 11; ++i)
            QVERIFY(!leftOf(await(repository_->saveRecent(node("n" + QString::number(i))))));
        QStringList expected;
        for (int i = 10; i > 0; --i)
            expected << "n" + QString::number(i);
        QCOMPARE(idsOf(rightOf(await(repository_->getRecentNodes()))), expected);

        // n5 is already in the full list, so saving it moves it to the front and pushes no other
        // node out. The second save finds it in front and changes nothing.
        QVERIFY(!leftOf(await(repository_->saveRecent(node("n5")))));
        QVERIFY(!leftOf(await(repository_->saveRecent(node("n5")))));
        expected.removeAll("n5");
        expected.prepend("n5");
        const QList<VpnNode> recents = rightOf(await(repository_->getRecentNodes()));
        QCOMPARE(idsOf(recents), expected);
        // Recents lose the connection details just as the cached catalogue does, and the port
        // reads as 443 instead of 9443.
        QCOMPARE(recents.first().hostname(), std::nullopt);
        QCOMPARE(recents.first().port(), 443);
    }

    void corruptRecentEntryBlocksSavingAndReadsAsEmpty() {
        const QStringList stored{node("a").toJsonText(), "not json"};
        QVERIFY(preferences_->setStringList(VpnRepositoryImpl::kRecentsKey, stored));
        // Saving has to read the old list first. When that fails, the save is refused and the
        // stored text stays as it was, instead of being replaced by a list with only the new node.
        QCOMPARE(leftOf(await(repository_->saveRecent(node("b")))), Failure(CacheFailure()));
        QCOMPARE(preferences_->getStringList(VpnRepositoryImpl::kRecentsKey), stored);
        // Reading is lenient where saving is strict: the result is an empty list and not a
        // failure, and the good entry "a" is not returned either.
        QCOMPARE(rightOf(await(repository_->getRecentNodes())), QList<VpnNode>());
    }

    void valuesOfAnotherTypeReadAsEmpty() {
        QVERIFY(preferences_->setString(VpnRepositoryImpl::kFavoritesKey, "a"));
        QVERIFY(preferences_->setInt(VpnRepositoryImpl::kRecentsKey, 3));
        QCOMPARE(rightOf(await(repository_->getFavoriteNodeIds())), QStringList());
        QCOMPARE(rightOf(await(repository_->getRecentNodes())), QList<VpnNode>());
    }

    // The preference file's folder is a plain file, so no write can succeed.
    void unwritableStoreFailsTheWritesButNotTheCatalogue() {
        QFile blocker(dir_->filePath("blocked"));
        // Opening for writing creates the file, and its existence is all that is needed.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PreferenceStore unwritable(dir_->filePath("blocked/preferences.json"));
        VpnRepositoryImpl repository(remote_, unwritable);
        remote_->nodes = {node("a")};

        QCOMPARE(leftOf(await(repository.toggleFavorite("a"))), Failure(CacheFailure()));
        QCOMPARE(leftOf(await(repository.saveRecent(node("a")))), Failure(CacheFailure()));
        // The fetched list cannot be cached here, but that failure is not passed on, as the caller
        // already has a good answer.
        QCOMPARE(idsOf(rightOf(await(repository.getNodes()))), QStringList({"a"}));
        // The refused toggle leaves no trace in what is read afterwards.
        QCOMPARE(rightOf(await(repository.getFavoriteNodeIds())), QStringList());
    }

private:
    // Members are destroyed in reverse order, so the repository goes before the store it was
    // given, and the folder is removed last.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<PreferenceStore> preferences_;
    std::shared_ptr<FakeRemote> remote_;
    std::unique_ptr<VpnRepositoryImpl> repository_;
};

QTEST_GUILESS_MAIN(VpnRepositoryTest)
#include "VpnRepositoryTest.moc"
