/*
 * Runs keychain jobs as coroutines and keeps, per process, the changes the keychain did not take.
 * A read looks in that memory first and asks the keychain only when the key is not there. A write
 * or delete goes to the keychain first: success drops the key from memory, failure puts the new
 * state there, so the latest change is what later reads see. Deletes and "not found" answers are
 * also checked against the Secret Service, because a locked keychain misreports both.
 */
#include "SecureStorage.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDebug>
#include <QHash>
#include <QMap>
#include <coroutine>
#include <memory>
#include <qcorodbuspendingcall.h>
#include <qt6keychain/keychain.h>

namespace kestrow {

namespace {

// The coroutine resumes inside the job's own finished signal and may end there, so deleting the
// job at once would destroy an object that is still emitting.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

template <typename Job>
using JobPtr = std::unique_ptr<Job, DeleteLater>;

template <typename Job>
JobPtr<Job> makeJob(const QString& key) {
    JobPtr<Job> job(new Job(SecureStorage::kServiceName));
    // Jobs delete themselves after finishing by default; here JobPtr owns the job, and error() and
    // textData() are still read after the signal.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Starts the job once its finished signal is connected, so a job that finishes at once is not missed.
class Finished {
public:
    explicit Finished(QKeychain::Job* job)
        : job_(job) {}
    bool await_ready() const noexcept { return false; }
    // The single-shot connection resumes the coroutine at most once; resuming it again at another
    // suspension point, or after its end, would be undefined behaviour.
    void await_suspend(std::coroutine_handle<> waiting) {
        QObject::connect(
            job_, &QKeychain::Job::finished, job_, [waiting] { waiting.resume(); }, Qt::SingleShotConnection);
        // Has to stay the last statement: if the job finishes inside start(), the coroutine runs
        // on and this awaiter may already be gone.
        job_->start();
    }
    void await_resume() const noexcept {}

private:
    QKeychain::Job* job_;
};

// Thrown inside a coroutine, the error is stored in its task and reaches whoever awaits that. The
// three-argument arg() fills all places in one pass, so a "%1" inside the key or reason stays as
// it is.
[[noreturn]] void fail(const char* operation, const QString& key, const QString& reason) {
    throw SecureStorageError(QStringLiteral("keychain %1 of \"%2\" failed: %3")
                                 .arg(QLatin1String(operation), key, reason)
                                 .toStdString());
}

QString reasonOf(const QKeychain::Job& job) {
    return QStringLiteral("error %1, %2").arg(int(job.error())).arg(job.errorString());
}

// The entries whose last change the keychain did not take: the value kept instead, or nothing for an entry
// removed. Process-wide, so every instance answers alike; used on the GUI thread only.
QHash<QString, std::optional<QString>>& thisRun() {
    // Two levels of absence: a key not in the hash means "ask the keychain", a key holding nullopt
    // means "removed, do not ask".
    static QHash<QString, std::optional<QString>> entries;
    return entries;
}

SecureStorage::Kept keptForThisRun(const char* operation, const QString& key, const QString& reason,
                                   std::optional<QString> value) {
    qWarning().noquote() << QStringLiteral(
                                "[SecureStorage] keychain %1 of \"%2\" failed (%3); kept for this run only")
                                .arg(QLatin1String(operation), key, reason);
    // Replaces whatever was kept before: a failed write of "a" followed by a failed delete leaves
    // nullopt, and read then reports no entry.
    thisRun().insert(key, std::move(value));
    return SecureStorage::Kept::ThisRunOnly;
}

// Lasting only if both are; a single ThisRunOnly decides the result.
SecureStorage::Kept both(SecureStorage::Kept first, SecureStorage::Kept second) {
    return first == SecureStorage::Kept::Lasting ? second : first;
}

} // namespace

// The key is taken by value because the coroutine outlives the call expression; a reference could
// dangle after the first suspension.
QCoro::Task<std::optional<QString>> SecureStorage::read(QString key) {
    if (const auto kept = thisRun().constFind(key); kept != thisRun().cend())
        co_return *kept;
    auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    co_await Finished(job.get());
    if (job->error() == QKeychain::EntryNotFound) {
        // A locked keychain whose unlock prompt was refused, or could not be shown, says "not found".
        if (co_await lockedAway(key))
            fail("read", key, QStringLiteral("the keychain is locked"));
        co_return std::nullopt;
    }
    // Past this point an empty stored text is still a value, returned as an empty string and not
    // as nullopt.
    if (job->error() != QKeychain::NoError)
        fail("read", key, reasonOf(*job));
    co_return job->textData();
}

QCoro::Task<SecureStorage::Kept> SecureStorage::write(QString key, QString value) {
    auto job = makeJob<QKeychain::WritePasswordJob>(key);
    // The job gets a copy, as the value is needed again if the keychain refuses it.
    job->setTextData(value);
    co_await Finished(job.get());
    if (job->error() != QKeychain::NoError)
        co_return keptForThisRun("write", key, reasonOf(*job), std::move(value));
    // Only after success: a value kept from an earlier failure would otherwise go on hiding the
    // one just stored.
    thisRun().remove(key);
    co_return Kept::Lasting;
}

QCoro::Task<SecureStorage::Kept> SecureStorage::remove(QString key) {
    auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    co_await Finished(job.get());
    // Nothing to delete counts as deleted, subject to the lock check below.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        co_return keptForThisRun("delete", key, reasonOf(*job), std::nullopt);
    // A locked keychain reports the delete done and keeps the entry.
    if (co_await lockedAway(key))
        co_return keptForThisRun("delete", key, QStringLiteral("the keychain is locked"), std::nullopt);
    thisRun().remove(key);
    co_return Kept::Lasting;
}

// Searches by attributes instead of reading the secret. When the search itself fails the answer is
// false, so read reports the entry as absent and remove reports Lasting.
QCoro::Task<bool> SecureStorage::lockedAway(QString key) {
    // The keychain files an entry under the attributes "server" (the service name) and "user" (the key).
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    search << QVariant::fromValue(
        QMap<QString, QString>{{QStringLiteral("server"), kServiceName}, {QStringLiteral("user"), key}});
    const QDBusMessage reply = co_await QDBusConnection::sessionBus().asyncCall(search);
    // A keychain that cannot be asked is taken at its word.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        co_return false;
    // SearchItems returns two lists of item paths, unlocked first and locked second. An empty
    // first list with one path in the second gives true.
    co_return !qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1)).isEmpty();
}

QCoro::Task<std::optional<QString>> SecureStorage::getAccessToken() const {
    return read(kAccessToken);
}
QCoro::Task<std::optional<QString>> SecureStorage::getRefreshToken() const {
    return read(kRefreshToken);
}
QCoro::Task<std::optional<QString>> SecureStorage::getUserEmail() const {
    return read(kUserEmail);
}

// Looks at the access token alone. A failing read is not turned into false: its SecureStorageError
// passes through to the caller.
QCoro::Task<bool> SecureStorage::hasSession() const {
    const auto token = co_await read(kAccessToken);
    co_return token.has_value() && !token->isEmpty();
}

QCoro::Task<SecureStorage::Kept> SecureStorage::saveTokens(QString accessToken, QString refreshToken) const {
    // Both writes are under way before either is awaited.
    auto access = write(kAccessToken, std::move(accessToken));
    // The entries are stored independently, with no rollback: if the access token is kept in
    // memory and this one reaches the keychain, the result is ThisRunOnly.
    auto refresh = write(kRefreshToken, std::move(refreshToken));
    const Kept accessKept = co_await access;
    co_return both(accessKept, co_await refresh);
}

QCoro::Task<SecureStorage::Kept> SecureStorage::saveUserSession(QString email) const {
    co_return co_await write(kUserEmail, std::move(email));
}

QCoro::Task<SecureStorage::Kept> SecureStorage::clearAll() const {
    auto access = remove(kAccessToken);
    auto refresh = remove(kRefreshToken);
    auto email = remove(kUserEmail);
    const Kept accessKept = co_await access;
    const Kept refreshKept = co_await refresh;
    // Awaits all three deletes even when an early one fails; Lasting, ThisRunOnly, Lasting folds
    // to ThisRunOnly.
    co_return both(both(accessKept, refreshKept), co_await email);
}

} // namespace kestrow
