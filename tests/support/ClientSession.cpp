#include "ClientSession.h"

#include "helper/HelperFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <csignal>
#include <exception>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace kestrow::testing {

namespace {

// What the build compiled into the client, and where `./dev build` keeps the matching development files.
const QString kApiBaseUrl = QStringLiteral(KESTROW_E2E_API_BASE_URL);
const QString kSigningKeyFile = QStringLiteral(KESTROW_E2E_SIGNING_KEY_FILE);
const QString kDevDir = QStringLiteral(KESTROW_E2E_DEV_DIR);
const QString kCertificatePins = QStringLiteral(KESTROW_E2E_CERT_PINS);
const QString kWithKeyring = QStringLiteral(KESTROW_E2E_WITH_KEYRING);
const QString kWithAccessibilityBus = QStringLiteral(KESTROW_E2E_WITH_ACCESSIBILITY_BUS);

QString adminTokenFile() {
    return kDevDir + "/admin.token";
}

QString certificateDir() {
    return kDevDir + "/devserver";
}

QString clientBinary() {
    return QCoreApplication::applicationDirPath() + "/kestrow-vpn";
}

QString socketPath(const QTemporaryDir& folder) {
    return folder.filePath("automation.sock");
}

// The accessibility wrapper is given this path on its command line, and accessibilityBusAddress()
// waits for the file to appear.
QString accessibilityAddressFile(const QTemporaryDir& folder) {
    return folder.filePath("accessibility-bus");
}

// An X server on a display nobody uses, which it picks itself and names on its output; its socket in
// /tmp/.X11-unix is reached from inside the network namespace too.
std::unique_ptr<QProcess> startDisplay(QString& name) {
    auto server = std::make_unique<QProcess>();
    // Standard output carries the display number and is the only stream read here, so the server's
    // messages go to the test's own error output.
    server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server->start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x900x24", "-nolisten", "tcp"});
    const QDeadlineTimer deadline(std::chrono::seconds(20));
    // Waits for a whole line, since a partial read of "12\n" could be taken for display 1.
    while (!server->canReadLine()) {
        // waitForReadyRead() also returns false when the server could not be started or has ended,
        // so that fails at once instead of using up the 20 seconds.
        if (deadline.hasExpired() || !server->waitForReadyRead(int(deadline.remainingTime())))
            throw std::runtime_error("Xvfb did not come up: " + server->errorString().toStdString());
    }
    // The line "99\n" becomes the display name ":99".
    name = ":" + QString::fromLatin1(server->readLine().trimmed());
    return server;
}

// Gives an empty array when the process has ended since it was listed; callers then simply find no
// match. Both files read through this, environ and cmdline, separate their entries with NUL bytes.
QByteArray procFile(qint64 pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Polls until none of `pids` is alive or the limit passes; the ones still alive.
QList<qint64> survivors(QList<qint64> pids, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    for (;;) {
        // Signal 0 delivers nothing and only tests whether the process exists.
        pids.removeIf([](qint64 pid) { return ::kill(pid_t(pid), 0) != 0; });
        // The limit is looked at after the check, so even a limit of zero tests each process once,
        // and an empty list returns without sleeping.
        if (pids.isEmpty() || deadline.hasExpired())
            return pids;
        QThread::msleep(20);
    }
}

void writeVersionFile(const QString& stateDir) {
    QFile version(stateDir + "/version");
    // write() returns the number of bytes taken, 2 for "1\n", so a short write throws as well.
    if (!version.open(QIODevice::WriteOnly) || version.write("1\n") != 2)
        throw std::runtime_error("cannot write " + version.fileName().toStdString());
}

} // namespace

std::optional<QString> ClientSession::unavailableReason() {
    if (::geteuid() != 0)
        return QStringLiteral("needs root to create network namespaces");
    const QUrl backend(kApiBaseUrl);
    // QHostAddress parses literal addresses and looks up no names. Without this mapping
    // "localhost" would give a null address and be refused; any other host name still is.
    const QHostAddress host(backend.host() == "localhost" ? QStringLiteral("127.0.0.1") : backend.host());
    if (!host.isLoopback())
        return QStringLiteral("the client is built for the backend %1, which is not on loopback")
            .arg(kApiBaseUrl);
    for (const QString& file : {kSigningKeyFile, adminTokenFile(), certificateDir() + "/devserver-cert.pem",
                                certificateDir() + "/devserver-key.pem"}) {
        if (!QFileInfo(file).isFile())
            return QStringLiteral(
                       "%1 is missing: the build has no development credentials (./dev build makes them)")
                .arg(file);
    }
    return std::nullopt;
}

// `error` is written only on failure. When the constructor throws, the destructor's body does not
// run, but the members already built are destroyed, which ends what they own.
std::unique_ptr<ClientSession> ClientSession::open(Options options, QString& error) {
    try {
        return std::make_unique<ClientSession>(options);
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
        return nullptr;
    }
}

void ClientSession::keepForPeople(const QString& path, const QString& name) {
    const QString artifacts = qEnvironmentVariable("KESTROW_TEST_ARTIFACTS");
    if (!artifacts.isEmpty() && QDir().mkpath(artifacts)) {
        // QFile::copy() refuses to overwrite, so a picture kept by an earlier run has to go first.
        QFile::remove(artifacts + "/" + name);
        QFile::copy(path, artifacts + "/" + name);
    }
}

ClientSession::ClientSession()
    : ClientSession(Options{}) {}

ClientSession::ClientSession(Options options)
    : systemLocale_(options.systemLocale)
    , environment_(options.environment)
    , clientLauncher_(options.clientLauncher) {
    if (!folder_.isValid())
        throw std::runtime_error("no temporary folder");
    // Made with or without the helper, because startClient() hands the path to the client either
    // way.
    QDir(folder_.path()).mkpath("state");

    const QUrl backend(kApiBaseUrl);
    DevServerProcess::Options server;
    server.https = true;
    // The devserver must listen exactly where the client looks for its backend; a URL without a
    // port means 443, as usual for https.
    server.listen = QStringLiteral("%1:%2").arg(backend.host()).arg(backend.port(443));
    // Running it through ip puts it inside the session's namespace, so several sessions can use
    // the same address and port at once.
    server.launcher = QStringList{NetworkNamespace::ipProgram()} + network_.execArguments({});
    server.credentials = DevServerProcess::Credentials{kSigningKeyFile, adminTokenFile(), certificateDir()};
    server.extraArguments = options.devServerArguments;
    devServer_ = std::make_unique<DevServerProcess>(server);
    // The pins are a comma-separated list, of which one has to match. With no pins the check is
    // skipped; otherwise a stale build is reported here with its reason, before any client starts.
    const QStringList pins = kCertificatePins.split(u',', Qt::SkipEmptyParts);
    if (!pins.isEmpty() && !pins.contains(QString::fromLatin1(devServer_->certificateSha256())))
        throw std::runtime_error(
            "the client pins " + kCertificatePins.toStdString() + " but the devserver presents " +
            devServer_->certificateSha256().toStdString() + ": rebuild with ./dev build");

    // with-keyring makes .local/share of the home the session bus's data home.
    if (options.notificationServer)
        notifications_ = std::make_unique<NotificationStandIn>(folder_.filePath("notifications"),
                                                               home() + "/.local/share");

    if (options.accessibility)
        display_ = startDisplay(displayName_);

    if (options.helper) {
        // Written before the daemon starts, into the state folder that the daemon and the client
        // share.
        writeVersionFile(folder_.filePath("state"));
        helper_ = std::make_unique<HelperDaemon>(network_, folder_.filePath("state"),
                                                 folder_.filePath("helper.log"));
        const QDeadlineTimer deadline(std::chrono::seconds(20));
        // A running process is not enough: tests may start the client right after construction, so
        // the helper has to report "idle" first. If it ends early, the loop stops without waiting
        // for the deadline.
        while (helper_->status() != QStringLiteral("idle")) {
            if (deadline.hasExpired() || !helper_->isRunning())
                throw std::runtime_error("the helper did not become idle: " + helper_->log().toStdString());
            QThread::msleep(20);
        }
    }
}

// The client goes first, while its display, helper and devserver still run. The members are then
// destroyed in reverse order of declaration, so the network and the folder outlast the processes
// that use them.
ClientSession::~ClientSession() {
    stopClient();
    if (display_) {
        display_->terminate();
        if (!display_->waitForFinished(5000))
            display_->kill();
        // Collects the server after a kill; returns at once when it had already ended.
        display_->waitForFinished(5000);
    }
    // A failure message is cut short; what the client printed goes to the log whole.
    if (QTest::currentTestFailed())
        qWarning().noquote() << "the client printed:\n" + QString::fromLocal8Bit(clientOutput());
}

// Returns nothing on success. It may be called again after stopClient(): home, state folder and
// log are kept, so the next start finds what the last one left.
std::optional<QString> ClientSession::startClient(std::chrono::milliseconds limit) {
    if (clientRunning())
        return QStringLiteral("the client is already running");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Nothing of the caller's desktop: with-keyring gives the client a home, bus and keyring of its own.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "HOME",
                             "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
        environment.remove(QString::fromLatin1(name));
    environment.insert("QT_QPA_PLATFORM", display_ ? "xcb" : "offscreen");
    if (display_)
        environment.insert("DISPLAY", displayName_);
    environment.insert("KESTROW_STATE_DIR", folder_.filePath("state"));
    if (!systemLocale_.isEmpty()) {
        for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES"})
            environment.insert(QString::fromLatin1(name), systemLocale_);
        // LANGUAGE takes precedence over LC_ALL when translations are chosen, so the caller's
        // value would defeat the requested locale.
        environment.remove("LANGUAGE");
    }
    // Inserted last, so a test's own variables win over everything set above.
    for (auto it = environment_.cbegin(); it != environment_.cend(); ++it)
        environment.insert(it.key(), it.value());
    client_.setProcessEnvironment(environment);
    client_.setProcessChannelMode(QProcess::MergedChannels);
    // A file, not a pipe: nobody drains a pipe while a test waits, and a full one would stall the client.
    client_.setStandardOutputFile(folder_.filePath("client.log"), QIODevice::Append);
    QStringList launchers = clientLauncher_;
    if (display_) {
        // Otherwise accessibilityBusAddress() would find the file of the previous start and return
        // the address of a bus that has gone.
        QFile::remove(accessibilityAddressFile(folder_));
        launchers = QStringList{kWithAccessibilityBus, accessibilityAddressFile(folder_)} + launchers;
    }
    // Each command runs the rest of its line: ip enters the namespace, then come the keyring
    // wrapper, the accessibility wrapper if there is a display, the test's launcher if set, and
    // last the client.
    client_.start(NetworkNamespace::ipProgram(),
                  network_.execArguments(QStringList{kWithKeyring, "--home", home()} + launchers +
                                         QStringList{clientBinary(), "--automation", socketPath(folder_)}));
    // This only shows that ip was started; whether the client came up is learned from its socket
    // below.
    if (!client_.waitForStarted(10000))
        return QStringLiteral("the client did not start: ") + client_.errorString();

    const QDeadlineTimer deadline(limit);
    while (!automation_.connectTo(socketPath(folder_), std::chrono::milliseconds(500))) {
        // Looked at after a failed attempt, so at least one attempt is made whatever the limit.
        if (deadline.hasExpired() || !clientRunning()) {
            // Stopped before the log is read, so the message includes what the client prints while
            // ending.
            stopClient();
            return QStringLiteral("the client's automation socket did not answer; the client printed:\n") +
                   QString::fromLocal8Bit(clientOutput());
        }
    }
    return std::nullopt;
}

// Goes from gentle to forceful: SIGTERM to the client, time for the session to wind down, then
// SIGKILL for whatever is left. Harmless when nothing runs.
void ClientSession::stopClient() {
    automation_.disconnect();
    // The signal goes to the client's own process, not to the wrappers, so that they see it end
    // and can close the session in order.
    if (const std::optional<qint64> pid = clientPid())
        ::kill(pid_t(*pid), SIGTERM);
    // The D-Bus session ends once the client has; the keyring daemon leaves with the bus.
    if (clientRunning() && !client_.waitForFinished(15000))
        client_.kill();
    // Killing the outer process does not end its descendants, so the rest of the session is looked
    // up by its home and given ten more seconds.
    QList<qint64> left = survivors(sessionProcesses(), std::chrono::seconds(10));
    for (qint64 pid : left)
        ::kill(pid_t(pid), SIGKILL);
    survivors(left, std::chrono::seconds(5));
    client_.waitForFinished(5000);
}

std::optional<QString> ClientSession::accessibilityBusAddress(std::chrono::milliseconds limit) const {
    if (!display_)
        return std::nullopt;
    QFile file(accessibilityAddressFile(folder_));
    const QDeadlineTimer deadline(limit);
    while (!file.exists()) {
        if (deadline.hasExpired() || !clientRunning())
            return std::nullopt;
        QThread::msleep(20);
    }
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll().trimmed());
}

// A client that ended before the call still reports its code. The code is that of the outermost
// launched process, and the automation connection is closed even when the wait times out.
std::optional<int> ClientSession::waitForClientExit(std::chrono::milliseconds limit) {
    automation_.disconnect();
    if (clientRunning() && !client_.waitForFinished(int(limit.count())))
        return std::nullopt;
    if (client_.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return client_.exitCode();
}

QByteArray ClientSession::clientOutput() const {
    QFile log(folder_.filePath("client.log"));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

// Entering a network namespace affects only the calling thread, so a short-lived one does it and
// the test's thread stays where it is. An exception leaving a thread would end the program, hence
// it is carried over and rethrown after the join.
void ClientSession::insideNetwork(const std::function<void()>& work) const {
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            network_.enterOnCurrentThread();
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

QList<qint64> ClientSession::sessionProcesses() const {
    // Everything the client's session started runs with its home; the devserver and the helper do not.
    const QByteArray home = "HOME=" + QFile::encodeName(ClientSession::home());
    QList<qint64> pids;
    for (qint64 pid : network_.processes()) {
        // Entries are compared whole, so a home of "/a/home" does not match "HOME=/a/home2". A
        // process that has just ended yields no entries and is left out.
        if (procFile(pid, "environ").split('\0').contains(home))
            pids << pid;
    }
    return pids;
}

std::optional<qint64> ClientSession::clientPid() const {
    const QList<qint64> pids = clientPids();
    return pids.isEmpty() ? std::nullopt : std::optional(pids.first());
}

QList<qint64> ClientSession::clientPids() const {
    const QByteArray program = QFile::encodeName(clientBinary());
    QList<qint64> pids;
    for (qint64 pid : network_.processes()) {
        // Only the first argument counts: the wrappers also carry the client's path, but further
        // along their command lines.
        if (procFile(pid, "cmdline").split('\0').value(0) == program)
            pids << pid;
    }
    return pids;
}

ClientSession::CommandRun ClientSession::runBesideClient(const QStringList& arguments,
                                                         std::chrono::milliseconds limit) const {
    const std::optional<qint64> pid = clientPid();
    if (!pid)
        return {.err = QStringLiteral("the client is not running")};
    // Starts empty, so the command sees the client's variables and none of the test's.
    QProcessEnvironment environment;
    for (const QByteArray& variable : procFile(*pid, "environ").split('\0')) {
        const qsizetype equals = variable.indexOf('=');
        // Splitting at the first '=' keeps later ones in the value: "A=b=c" gives A and "b=c". The
        // empty piece after the last NUL has no '=' and is skipped.
        if (equals > 0)
            environment.insert(QString::fromLocal8Bit(variable.left(equals)),
                               QString::fromLocal8Bit(variable.mid(equals + 1)));
    }
    QProcess command;
    command.setProcessEnvironment(environment);
    command.start(NetworkNamespace::ipProgram(),
                  network_.execArguments(QStringList{clientBinary()} + arguments));
    if (!command.waitForFinished(int(limit.count()))) {
        command.kill();
        // Lets the killed process finish, so that what it had printed can still be returned;
        // exitCode keeps its default of -1.
        command.waitForFinished(5000);
        return {.out = QString::fromUtf8(command.readAllStandardOutput()),
                .err = QString::fromUtf8(command.readAllStandardError())};
    }
    // A crash also reports -1, as its exit code would mean nothing.
    return {.exitCode = command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1,
            .out = QString::fromUtf8(command.readAllStandardOutput()),
            .err = QString::fromUtf8(command.readAllStandardError())};
}

} // namespace kestrow::testing
