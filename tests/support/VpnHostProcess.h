// kestrow-vpnhost as a child process for integration tests: JSON lines in, JSON lines out, with a state
// folder of its own (KESTROW_STATE_DIR) holding control/ and version.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

namespace kestrow::testing {

class VpnHostProcess {
public:
    // launcher, when given, runs the harness (e.g. "ip netns exec <name>"): the program and its first
    // arguments, before the harness's path.
    explicit VpnHostProcess(const QProcessEnvironment& extra = {}, const QStringList& launcher = {});
    ~VpnHostProcess();

    QString stateDir() const { return state_.path(); }
    QString controlDir() const { return state_.filePath("control"); }

    // Sends one call and answers its id.
    int call(const std::string& method, const nlohmann::ordered_json& args = nullptr);
    void listen(const std::string& channel);
    // The next line the host wrote, waiting up to the limit; nothing when none came.
    std::optional<nlohmann::ordered_json> next(std::chrono::milliseconds limit = std::chrono::seconds(45));
    void closeInput();
    bool waitForExit(std::chrono::milliseconds limit);

private:
    void send(const nlohmann::ordered_json& line);

    QTemporaryDir state_;
    QProcess process_;
    QByteArray buffer_;
    int nextId_ = 1;
};

} // namespace kestrow::testing
