#include "FakeHelper.h"

#include <QFile>
#include <chrono>

namespace kestrow::testing {

using namespace std::chrono_literals;

ScriptedHelper::ScriptedHelper(QString controlDir, QStringList onConnect)
    : control_(std::move(controlDir))
    , onConnect_(std::move(onConnect))
    , thread_([this] { run(); }) {}

ScriptedHelper::~ScriptedHelper() {
    stop_ = true;
    thread_.join();
}

void ScriptedHelper::run() {
    while (!stop_) {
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
    QFile::remove(control_ + "/status");
    QFile::rename(control_ + "/status.tmp", control_ + "/status");
}

InstalledHelper::InstalledHelper(const QString& stateDir) {
    QFile version(stateDir + "/version");
    if (version.open(QIODevice::WriteOnly))
        version.write("1\n");
    daemon_.start("bash", {"-c", "exec -a kestrow-helperd sleep 600"});
    daemon_.waitForStarted();
}

InstalledHelper::~InstalledHelper() {
    daemon_.kill();
    daemon_.waitForFinished();
}

} // namespace kestrow::testing
