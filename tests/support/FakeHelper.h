// Stand-ins for the privileged helper in host tests: a scripted responder in the control directory, what
// makes the host believe a helper is installed and running, and the administrator's prompt (pkexec).
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <optional>
#include <sys/types.h>
#include <thread>

namespace kestrow::testing {

// Takes up "connect" and "stop" requests like the helper and answers with the scripted status words.
class ScriptedHelper {
public:
    ScriptedHelper(QString controlDir, QStringList onConnect);
    ~ScriptedHelper();
    ScriptedHelper(const ScriptedHelper&) = delete;
    ScriptedHelper& operator=(const ScriptedHelper&) = delete;

    int connectRequests() const { return connects_; }
    // Writes a status word as the helper would.
    void writeStatus(const QString& word) const;

private:
    void run();

    QString control_;
    QStringList onConnect_;
    std::atomic<int> connects_ = 0;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

// A process really named `name` (what ps and pgrep -x see, cut to 15 characters): a copy of sleep(1) under
// that file name, run as `user` when given, else as the caller. Running when the constructor returns.
class NamedProcess {
public:
    explicit NamedProcess(const QString& name, std::optional<uid_t> user = std::nullopt);
    ~NamedProcess();
    NamedProcess(const NamedProcess&) = delete;
    NamedProcess& operator=(const NamedProcess&) = delete;

private:
    QTemporaryDir dir_;
    QProcess process_;
};

// The version file of an installed helper and a kestrow-helperd process of the caller's (root in the tests
// that use it: the host counts only root's).
class InstalledHelper {
public:
    explicit InstalledHelper(const QString& stateDir);

private:
    NamedProcess daemon_;
};

// pkexec for the host, put first on PATH. Like pkexec it refuses a program that is not an absolute path
// to an executable file (127), then answers for the administrator: a dismissed prompt exits 126, a refusal
// 127, and an authentication executes exactly the given arguments with a cleared environment.
class AdministratorPrompt {
public:
    enum class Answer { Authenticate, Dismiss, Refuse };
    explicit AdministratorPrompt(Answer answer);

    // The caller's environment with the stand-in first on PATH.
    QProcessEnvironment environment() const;

private:
    QTemporaryDir bin_;
};

} // namespace kestrow::testing
