// Latency probes for tests: each finishes when the test sets its host's result, or fails when the fakes go.
#pragma once

#include "core/utils/SharedResult.h"
#include "features/vpn/application/ServerListCubit.h"

#include <QStringList>
#include <map>
#include <memory>

namespace kestrow::testing {

class FakeProbes {
public:
    FakeProbes() = default;
    FakeProbes(const FakeProbes&) = delete;
    FakeProbes& operator=(const FakeProbes&) = delete;
    // A probe the test left running fails now, as a real one ends at the socket's connect time-out: a
    // coroutine suspended for good would keep its frame and those of everything awaiting it.
    ~FakeProbes() {
        for (auto& [host, result] : results_) {
            if (!result->isSet())
                result->set(std::nullopt);
        }
    }

    ServerListCubit::Probe probe() {
        return [this](QString host, qint64 port) -> QCoro::Task<std::optional<qint64>> {
            started << host + ":" + QString::number(port);
            auto result = results_.try_emplace(host, std::make_shared<SharedResult<std::optional<qint64>>>())
                              .first->second;
            co_return co_await *result;
        };
    }
    // None is a probe that failed.
    void finish(const QString& host, std::optional<qint64> milliseconds) {
        results_.try_emplace(host, std::make_shared<SharedResult<std::optional<qint64>>>())
            .first->second->set(milliseconds);
    }

    // "host:port" of every probe started, in order.
    QStringList started;

private:
    std::map<QString, std::shared_ptr<SharedResult<std::optional<qint64>>>> results_;
};

} // namespace kestrow::testing
