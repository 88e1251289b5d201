// This device's connection records over the backend alone: nothing about them is kept on this machine.
#pragma once

#include "features/vpn/domain/ConnectionRepository.h"

#include <memory>

namespace kestrow {

class ConnectionRemoteDataSource;

class ConnectionRepositoryImpl : public ConnectionRepository {
public:
    explicit ConnectionRepositoryImpl(std::shared_ptr<ConnectionRemoteDataSource> remote);

    QCoro::Task<Either<ConnectFailure, ConnectionGrant>> connect(ConnectionRequest request,
                                                                 StaleRecordSteps steps) override;
    QCoro::Task<Either<Failure, std::monostate>> sendHeartbeat(QString connectionId) override;
    QCoro::Task<Either<Failure, std::monostate>> endConnection(QString connectionId) override;
    QCoro::Task<Either<Failure, std::optional<RecordedConnection>>> activeConnection() override;

private:
    std::shared_ptr<ConnectionRemoteDataSource> remote_;
};

} // namespace kestrow
