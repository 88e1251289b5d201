// A TCP port on 127.0.0.1 whose connects never complete, for connect-timeout tests that stay on loopback:
// its accept queue is kept full by connections nobody accepts, so the kernel drops further SYNs and
// clients keep retrying instead of being refused.
#pragma once

#include <QtGlobal>
#include <vector>

namespace kestrow::testing {

class BlackholeEndpoint {
public:
    BlackholeEndpoint();
    ~BlackholeEndpoint();
    BlackholeEndpoint(const BlackholeEndpoint&) = delete;
    BlackholeEndpoint& operator=(const BlackholeEndpoint&) = delete;

    quint16 port() const;

private:
    int listener_ = -1;
    std::vector<int> fillers_;
    quint16 port_ = 0;
};

} // namespace kestrow::testing
