/*
 * Imitates, for host tests, the helper's control files, a running process of a chosen name and the
 * pkexec prompt. A polling thread takes request files out of the control directory and answers
 * through the status file, while the other classes put real files and processes on disk. Each
 * object cleans up through its destructor or its temporary folder, so it must outlive the code
 * under test that relies on it.
 */
#include "FakeHelper.h"

#include <QFile>
#include <QStandardPaths>
#include <chrono>
#include <grp.h>
#include <stdexcept>
#include <unistd.h>

namespace kestrow::testing {

using namespace std::chrono_literals;

// The thread starts inside the initializer list. It is the last member declared, so the strings
// and both atomics that run() reads already exist.
ScriptedHelper::ScriptedHelper(QString controlDir, QStringList onConnect)
    : control_(std::move(controlDir))
    , onConnect_(std::move(onConnect))
    , thread_([this] { run(); }) {}

ScriptedHelper::~ScriptedHelper() {
    // run() looks at the flag once per pass, so a script under way is played out first: with three
    // words the join can take about 300 ms.
    stop_ = true;
    thread_.join();
}

void ScriptedHelper::run() {
    while (!stop_) {
        // Removing succeeds only if the file was there, so one call both detects the request and
        // consumes it, and a request counts once.
        if (QFile::remove(control_ + "/connect")) {
            ++connects_;
            for (const QString& word : onConnect_) {
                writeStatus(word);
                std::this_thread::sleep_for(100ms);
            }
        }
        if (QFile::remove(control_ + "/stop"))
            writeStatus("idle\n");
        std::this_thread::sleep_for(20ms);
    }
}

void ScriptedHelper::writeStatus(const QString& word) const {
    QFile file(control_ + "/status.tmp");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(word.toUtf8());
    file.close();
    // QFile::rename does not replace an existing file, so the old status goes first. The word is
    // complete before it gets its final name, so a half-written one is not read.
    QFile::remove(control_ + "/status");
    QFile::rename(control_ + "/status.tmp", control_ + "/status");
}

NamedProcess::NamedProcess(const QString& name, std::optional<uid_t> user) {
    // Another user must reach the copy through its folder.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
    const QString program = dir_.filePath(name);
    if (!QFile::copy(QStandardPaths::findExecutable("sleep"), program))
        throw std::runtime_error("cannot copy sleep to " + program.toStdString());
    // The user is taken on in the child before the copy itself is executed, so the process has its name
    // as soon as it has started.
    if (user)
        process_.setChildProcessModifier([id = *user] {
            // The user id changes last, because giving up root also gives up the right to change
            // groups. The same number serves as the group id.
            if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0)
                _exit(127);
        });
    process_.start(program, {"600"});
    if (!process_.waitForStarted())
        throw std::runtime_error(name.toStdString() + " did not start");
}

NamedProcess::~NamedProcess() {
    process_.kill();
    process_.waitForFinished();
}

// The process name has exactly 15 characters, so the kernel's limit leaves it whole.
InstalledHelper::InstalledHelper(const QString& stateDir)
    : daemon_("kestrow-helperd") {
    QFile version(stateDir + "/version");
    if (version.open(QIODevice::WriteOnly))
        version.write("1\n");
}

namespace {

// The administrator's answer, as pkexec reports it, before the program is executed.
QByteArray answerStep(AdministratorPrompt::Answer answer) {
    switch (answer) {
    case AdministratorPrompt::Answer::Authenticate:
        // Nothing is inserted, so the script runs on to its exec line.
        return {};
    case AdministratorPrompt::Answer::Dismiss:
        return "echo 'Error executing command as another user: Request dismissed' >&2; exit 126\n";
    case AdministratorPrompt::Answer::Refuse:
        return "printf 'Error executing command as another user: Not authorized\\n\\n"
               "This incident has been reported.\\n' >&2; exit 127\n";
    }
    return {};
}

} // namespace

AdministratorPrompt::AdministratorPrompt(Answer answer) {
    QFile script(bin_.filePath("pkexec"));
    if (!script.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the pkexec stand-in");
    // A missing program is reported before the answer, but one that is not executable only after
    // it: for such a file Dismiss gives 126 and Authenticate 127.
    script.write(
        "#!/bin/sh\n"
        "program=\"$1\"\n"
        "case \"$program\" in\n"
        "/*) ;;\n"
        "*) echo \"Cannot run program $program: No such file or directory\" >&2; exit 127 ;;\n"
        "esac\n"
        "if [ ! -e \"$program\" ]; then\n"
        "    echo \"Error accessing $program: No such file or directory\" >&2; exit 127\n"
        "fi\n" +
        answerStep(answer) +
        "if [ ! -f \"$program\" ] || [ ! -x \"$program\" ]; then\n"
        "    echo \"Error executing $program: Permission denied\" >&2; exit 127\n"
        "fi\n"
        "exec /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root USER=root LOGNAME=root \\\n"
        "    PKEXEC_UID=\"$(id -u)\" \"$@\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
}

QProcessEnvironment AdministratorPrompt::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The folder disappears with this object, so the returned PATH is useful only during its
    // lifetime.
    environment.insert("PATH", bin_.path() + ":" + environment.value("PATH"));
    return environment;
}

} // namespace kestrow::testing
