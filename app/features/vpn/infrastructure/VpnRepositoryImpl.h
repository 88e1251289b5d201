// The server catalogue over the backend and the preference store: the last node list fetched is kept as
// an offline cache, and favourites and recently used nodes live only on this machine.
#pragma once

#include "features/vpn/domain/VpnRepository.h"

#include <memory>

namespace kestrow {

class PreferenceStore;
class VpnRemoteDataSource;

class VpnRepositoryImpl : public VpnRepository {
public:
    static inline const QString kNodeCacheKey = QStringLiteral("vpn_node_cache");
    static inline const QString kFavoritesKey = QStringLiteral("vpn_favorites");
    static inline const QString kRecentsKey = QStringLiteral("vpn_recents");
    static constexpr qsizetype kRecentsLimit = 10;

    // The store must outlive the repository; the application's is PreferenceStore::instance().
    VpnRepositoryImpl(std::shared_ptr<VpnRemoteDataSource> remote, PreferenceStore& preferences);

    QCoro::Task<Either<Failure, QList<VpnNode>>> getNodes() override;
    QCoro::Task<Either<Failure, VpnNode>> getRecommendedNode() override;
    QCoro::Task<Either<Failure, QList<VpnNode>>> getDedicatedNodes() override;
    QCoro::Task<Either<Failure, QList<VpnNode>>> getRecentNodes() override;
    QCoro::Task<Either<Failure, QStringList>> getFavoriteNodeIds() override;
    QCoro::Task<Either<Failure, std::monostate>> toggleFavorite(QString nodeId) override;
    QCoro::Task<Either<Failure, std::monostate>> saveRecent(VpnNode node) override;

private:
    // The cached list; empty when there is none or any entry does not decode.
    QList<VpnNode> readCache() const;

    std::shared_ptr<VpnRemoteDataSource> remote_;
    PreferenceStore& preferences_;
};

} // namespace kestrow
