/*
 * Adapts the throwing data source to callers that fold over an Either. A connect is caught by hand
 * so that its ConnectFailure keeps its own type, while the other calls pass their task to attempt.
 */
#include "ConnectionRepositoryImpl.h"

#include "core/utils/Attempt.h"
#include "features/vpn/infrastructure/ConnectionRemoteDataSource.h"

namespace kestrow {

ConnectionRepositoryImpl::ConnectionRepositoryImpl(std::shared_ptr<ConnectionRemoteDataSource> remote)
    : remote_(std::move(remote)) {}

QCoro::Task<Either<ConnectFailure, ConnectionGrant>>
ConnectionRepositoryImpl::connect(ConnectionRequest request, StaleRecordSteps steps) {
    // Held in the coroutine's frame, so the data source outlives the connect even if this
    // repository is destroyed meanwhile.
    const std::shared_ptr<ConnectionRemoteDataSource> remote = remote_;
    try {
        co_return right(co_await remote->connect(std::move(request), std::move(steps)));
    } catch (const ConnectFailure& failure) {
        co_return left(failure);
    } catch (...) {
        // Whatever else is thrown also becomes a left, so the caller has no exception to handle.
        co_return left(ConnectFailure::other(QStringLiteral("unknown")));
    }
}

QCoro::Task<Either<Failure, std::monostate>> ConnectionRepositoryImpl::sendHeartbeat(QString connectionId) {
    return attempt(remote_->sendHeartbeat(std::move(connectionId)));
}

QCoro::Task<Either<Failure, std::monostate>> ConnectionRepositoryImpl::endConnection(QString connectionId) {
    return attempt(remote_->endConnection(std::move(connectionId)));
}

QCoro::Task<Either<Failure, std::optional<RecordedConnection>>> ConnectionRepositoryImpl::activeConnection() {
    return attempt(remote_->activeConnection());
}

} // namespace kestrow
