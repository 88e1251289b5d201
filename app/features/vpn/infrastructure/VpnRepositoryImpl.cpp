/*
 * Combines the remote source with lists of strings in the preference store, and reports results as
 * Either values. The node list and the recommendation ask the backend first and turn to the cache
 * only when that fails; getNodes is what fills this cache. Recent nodes are stored as JSON texts,
 * favourites as plain ids, and both are changed by reading the whole list, editing it and writing
 * it back.
 */
#include "VpnRepositoryImpl.h"

#include "core/storage/PreferenceStore.h"
#include "features/vpn/infrastructure/VpnRemoteDataSource.h"

#include <QDebug>
#include <algorithm>

namespace kestrow {

namespace {

// Stored entries are decoded all or nothing: a list with a damaged entry is not trusted at all.
QList<VpnNode> decodeEntries(const QStringList& entries) {
    QList<VpnNode> nodes;
    nodes.reserve(entries.size());
    for (const QString& entry : entries)
        nodes << VpnNodeModel::fromJsonText(entry);
    return nodes;
}

} // namespace

VpnRepositoryImpl::VpnRepositoryImpl(std::shared_ptr<VpnRemoteDataSource> remote,
                                     PreferenceStore& preferences)
    : remote_(std::move(remote))
    , preferences_(preferences) {}

QList<VpnNode> VpnRepositoryImpl::readCache() const {
    try {
        // A key never written gives an empty list, the same result as a damaged cache, so callers
        // need just one emptiness check.
        return decodeEntries(preferences_.getStringList(kNodeCacheKey).value_or(QStringList()));
    } catch (const std::exception& error) {
        qDebug().noquote() << "[VpnRepository] node cache unreadable:" << error.what();
        return {};
    }
}

QCoro::Task<Either<Failure, QList<VpnNode>>> VpnRepositoryImpl::getNodes() {
    // The coroutine's own reference keeps the source alive while the request is out.
    const std::shared_ptr<VpnRemoteDataSource> remote = remote_;
    // Both handlers only record the failure, so the fallback to the cache is written once, after
    // them.
    std::optional<Failure> failure;
    try {
        const QList<VpnNodeModel> fetched = co_await remote->getNodes();
        QStringList entries;
        entries.reserve(fetched.size());
        QList<VpnNode> nodes;
        nodes.reserve(fetched.size());
        // Each node is serialised while it is still a model and then copied as a plain VpnNode. An
        // empty answer also replaces the cache, so a later failure has nothing to fall back on.
        for (const VpnNodeModel& node : fetched) {
            entries << node.toJsonText();
            nodes << node;
        }
        // The list is good without its cache; a full disk only costs the next offline start.
        if (!preferences_.setStringList(kNodeCacheKey, entries))
            qDebug() << "[VpnRepository] node list not cached";
        co_return right(nodes);
    } catch (const Failure& error) {
        failure = error;
    } catch (...) {
        failure = UnknownFailure();
    }
    QList<VpnNode> cached = readCache();
    // With nothing cached, the caller gets the backend's failure, not one about the cache.
    if (!cached.isEmpty())
        co_return right(cached);
    co_return left(*failure);
}

QCoro::Task<Either<Failure, VpnNode>> VpnRepositoryImpl::getRecommendedNode() {
    const std::shared_ptr<VpnRemoteDataSource> remote = remote_;
    std::optional<Failure> failure;
    try {
        VpnNode node = co_await remote->getRecommended();
        co_return right(node);
    } catch (const Failure& error) {
        failure = error;
    } catch (...) {
        failure = UnknownFailure();
    }
    const QList<VpnNode> cached = readCache();
    if (cached.isEmpty())
        co_return left(*failure);
    // The cache fallback prefers the first node whose protocol is not "nembra": for nembra,
    // nembra, other it picks the third. If all are nembra, the first is used. The backend's own
    // recommendation is not filtered this way.
    const auto firstNotNembra = std::find_if(cached.begin(), cached.end(), [](const VpnNode& node) {
        return node.protocol() != QLatin1String("nembra");
    });
    co_return right(firstNotNembra != cached.end() ? *firstNotNembra : cached.first());
}

QCoro::Task<Either<Failure, QList<VpnNode>>> VpnRepositoryImpl::getDedicatedNodes() {
    const std::shared_ptr<VpnRemoteDataSource> remote = remote_;
    try {
        const QList<VpnNodeModel> fetched = co_await remote->getDedicatedNodes();
        // The range constructor copies the VpnNode part out of each model.
        co_return right(QList<VpnNode>(fetched.begin(), fetched.end()));
    } catch (const Failure& error) {
        co_return left(error);
    } catch (...) {
        co_return left(Failure(UnknownFailure()));
    }
}

QCoro::Task<Either<Failure, QList<VpnNode>>> VpnRepositoryImpl::getRecentNodes() {
    try {
        co_return right(decodeEntries(preferences_.getStringList(kRecentsKey).value_or(QStringList())));
    } catch (const std::exception& error) {
        qDebug().noquote() << "[VpnRepository] recent nodes unreadable:" << error.what();
        // Unreadable recents are reported as success with an empty list, and the stored entries
        // stay untouched.
        co_return right(QList<VpnNode>());
    }
}

QCoro::Task<Either<Failure, QStringList>> VpnRepositoryImpl::getFavoriteNodeIds() {
    co_return right(preferences_.getStringList(kFavoritesKey).value_or(QStringList()));
}

QCoro::Task<Either<Failure, std::monostate>> VpnRepositoryImpl::toggleFavorite(QString nodeId) {
    QStringList favorites = preferences_.getStringList(kFavoritesKey).value_or(QStringList());
    // Removal keeps the order of the rest, and an added id goes last: toggling a in [a, b] gives
    // [b], toggling it again gives [b, a].
    const qsizetype at = favorites.indexOf(nodeId);
    if (at >= 0)
        favorites.removeAt(at);
    else
        favorites.append(nodeId);
    if (!preferences_.setStringList(kFavoritesKey, favorites))
        co_return left(Failure(CacheFailure()));
    co_return right(std::monostate());
}

QCoro::Task<Either<Failure, std::monostate>> VpnRepositoryImpl::saveRecent(VpnNode node) {
    QStringList recents = preferences_.getStringList(kRecentsKey).value_or(QStringList());
    try {
        QStringList kept;
        // Entries are decoded only to compare ids; those kept stay as their stored text. Dropping
        // the same id here prevents a duplicate when the node is put in front.
        for (const QString& entry : recents) {
            if (VpnNodeModel::fromJsonText(entry).id() != node.id())
                kept << entry;
        }
        recents = std::move(kept);
    } catch (const std::exception& error) {
        // One damaged entry stops the save before anything is written, so the stored list is not
        // overwritten.
        qDebug().noquote() << "[VpnRepository] recent nodes unreadable; not saved:" << error.what();
        co_return left(Failure(CacheFailure()));
    }
    recents.prepend(VpnNodeModel(node).toJsonText());
    // One call adds at most one entry, so a list within the limit needs one removal: 10 entries
    // and a new id make 11, and the oldest goes. A known id gives 9 + 1 and loses none.
    if (recents.size() > kRecentsLimit)
        recents.removeLast();
    if (!preferences_.setStringList(kRecentsKey, recents))
        co_return left(Failure(CacheFailure()));
    co_return right(std::monostate());
}

} // namespace kestrow
