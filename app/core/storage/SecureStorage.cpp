/*
 * Runs each keychain operation as a coroutine: it creates a job, suspends until the job has
 * finished, then reads the job's error and result. The public methods choose the entries and
 * combine the three private operations. Failures surface as SecureStorageError when the task is
 * awaited, while an entry that does not exist counts as an ordinary outcome for reading and
 * removing.
 */
#include "SecureStorage.h"

#include <coroutine>
#include <memory>
#include <qt6keychain/keychain.h>

namespace kestrow {

namespace {

// The coroutine resumes inside the job's finished signal and may end there. Deleting the job
// directly would destroy it while it is still emitting.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

template <typename Job>
using JobPtr = std::unique_ptr<Job, DeleteLater>;

template <typename Job>
JobPtr<Job> makeJob(const QString& key) {
    JobPtr<Job> job(new Job(SecureStorage::kServiceName));
    // The job must outlive its signal, since error and text are read afterwards, and JobPtr
    // already deletes it.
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
    // The job is started in await_suspend, so the coroutine must always suspend.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        QObject::connect(
            job_, &QKeychain::Job::finished, job_, [waiting] { waiting.resume(); }, Qt::SingleShotConnection);
        // Nothing in this object may be used after this call: a job that finishes at once resumes
        // the coroutine, which can destroy the awaiter.
        job_->start();
    }
    void await_resume() const noexcept {}

private:
    QKeychain::Job* job_;
};

[[noreturn]] void fail(const char* operation, const QString& key, const QKeychain::Job& job) {
    throw SecureStorageError(QStringLiteral("keychain %1 of \"%2\" failed (error %3): %4")
                                 .arg(QLatin1String(operation), key)
                                 .arg(int(job.error()))
                                 .arg(job.errorString())
                                 .toStdString());
}

} // namespace

// The key is taken by value, because the coroutine outlives the call and a reference could dangle
// after the first suspension.
QCoro::Task<std::optional<QString>> SecureStorage::read(QString key) {
    auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    co_await Finished(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        fail("read", key, *job);
    co_return job->textData();
}

QCoro::Task<> SecureStorage::write(QString key, QString value) {
    auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(value);
    co_await Finished(job.get());
    if (job->error() != QKeychain::NoError)
        fail("write", key, *job);
}

QCoro::Task<> SecureStorage::remove(QString key) {
    auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    co_await Finished(job.get());
    // An entry already gone is as good as deleted, so clearing twice does not fail.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail("delete", key, *job);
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

QCoro::Task<bool> SecureStorage::hasSession() const {
    const auto token = co_await read(kAccessToken);
    // An empty stored token means no session, but a keychain failure throws and is not reported as
    // false.
    co_return token.has_value() && !token->isEmpty();
}

QCoro::Task<> SecureStorage::saveTokens(QString accessToken, QString refreshToken) const {
    // Both writes are under way before either is awaited.
    auto access = write(kAccessToken, std::move(accessToken));
    // A QCoro task runs on being called until it first suspends, so this job starts without
    // waiting for the access token's.
    auto refresh = write(kRefreshToken, std::move(refreshToken));
    co_await access;
    co_await refresh;
}

QCoro::Task<> SecureStorage::saveUserSession(QString email) const {
    co_await write(kUserEmail, std::move(email));
}

// The three removals overlap in the same way, and entries that were never stored cause no error.
QCoro::Task<> SecureStorage::clearAll() const {
    auto access = remove(kAccessToken);
    auto refresh = remove(kRefreshToken);
    auto email = remove(kUserEmail);
    co_await access;
    co_await refresh;
    co_await email;
}

} // namespace kestrow
