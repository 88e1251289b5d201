// The backend's server catalogue: the shared node list and the user's dedicated-address nodes, read
// through the ApiClient's main client. Throws the Failure ApiClient::mapError makes of any error.
//
// The operations are virtual so that repository tests can stand in for the backend.
#pragma once

#include "features/vpn/infrastructure/VpnNodeModel.h"

#include <QList>
#include <memory>
#include <qcorotask.h>

namespace kestrow {

class ApiClient;

class VpnRemoteDataSource {
public:
    explicit VpnRemoteDataSource(std::shared_ptr<ApiClient> api);
    virtual ~VpnRemoteDataSource() = default;

    // GET /locations, in the backend's order; a null answer is an empty list. One element that does not
    // decode fails the whole call.
    virtual QCoro::Task<QList<VpnNodeModel>> getNodes();
    // The first node of GET /locations; an empty list fails with UnknownFailure.
    virtual QCoro::Task<VpnNodeModel> getRecommended();
    // GET /dedicated-ip/servers. Never throws: any error, a bad element included, is an empty list.
    virtual QCoro::Task<QList<VpnNodeModel>> getDedicatedNodes();

protected:
    // For test doubles that never reach the backend.
    VpnRemoteDataSource() = default;

private:
    std::shared_ptr<ApiClient> api_;
};

} // namespace kestrow
