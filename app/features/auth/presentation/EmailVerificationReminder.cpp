/*
 * Follows the session's user and, while that user's address is unverified, raises a desktop
 * notification and opens a dialog. Session states arrive in onState and end in synchronise, which
 * starts or stops the hourly timer; timer ticks and returns to the foreground go through
 * refreshAndRemind instead. Both paths end in remind and offer, whose stored times in the
 * preferences keep frequent triggers down to one of each per hour. Steps that run later check
 * again that the page is still open or still exists.
 */
#include "features/auth/presentation/EmailVerificationReminder.h"

#include "core/diagnostics/ErrorHooks.h"
#include "core/i18n/Texts.h"
#include "core/notifications/PushNotifications.h"
#include "core/storage/PreferenceStore.h"
#include "core/widgets/MessageBar.h"
#include "features/auth/api/AuthRepository.h"
#include "features/auth/application/AuthBloc.h"

#include <QGuiApplication>
#include <QTimer>

namespace kestrow {

namespace {

// None in a process without a GUI (qGuiApp would wrongly cast whatever application there is).
QGuiApplication* guiApplication() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

} // namespace

EmailVerificationReminder::EmailVerificationReminder(Services services, PreferenceStore& preferences,
                                                     Navigator navigator, TimerFactory timers,
                                                     QObject* parent)
    : PageViewModel(parent)
    , services_(std::move(services))
    , preferences_(preferences)
    , navigator_(std::move(navigator))
    , timers_(std::move(timers)) {
    if (QGuiApplication* application = guiApplication()) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive)
                        returnedToForeground();
                });
    }
    // Without a session no user ever arrives, so unverified() stays false and nothing is shown.
    if (!services_.session)
        return;
    connect(services_.session.data(), &AuthBloc::stateChanged, this, &EmailVerificationReminder::onState);
    if (const std::optional<User>& user = services_.session->state().user()) {
        user_ = user;
        // Once the home screen has drawn its first frame.
        QTimer::singleShot(0, this, [this] {
            if (!isClosed())
                synchronise();
        });
    }
    // Asked for after stateChanged is connected, so a state this refresh brings reaches onState.
    launch(services_.session->refreshRequested());
}

EmailVerificationReminder::~EmailVerificationReminder() = default;

void EmailVerificationReminder::close() {
    PageViewModel::close();
    // Dropping the timer ends the hourly ticks. The session stays connected, which is why onState
    // checks isClosed() itself.
    hourly_.reset();
    if (QGuiApplication* application = guiApplication())
        disconnect(application, nullptr, this, nullptr);
}

void EmailVerificationReminder::onState(const AuthState& state) {
    // A state without a user leaves the last known user and the running timer as they are.
    if (isClosed() || !state.user())
        return;
    // Compared before user_ is overwritten. synchronise runs even for an unchanged user, which
    // repeats nothing: the timer is kept and the stored times hold back both reminders.
    const bool changed = user_ != state.user();
    user_ = state.user();
    if (changed)
        emit userChanged();
    synchronise();
}

void EmailVerificationReminder::synchronise() {
    // Also taken while no user is known, since unverified() needs one.
    if (!unverified()) {
        hourly_.reset();
        services_.notice.withdraw();
        return;
    }
    // An existing timer is kept; making a new one on each session state would restart the hour
    // every time.
    if (!hourly_)
        hourly_ = timers_(kInterval, true, [this] { refreshAndRemind(); });
    remind();
    offer();
}

void EmailVerificationReminder::returnedToForeground() {
    if (!isClosed())
        refreshAndRemind();
}

void EmailVerificationReminder::refreshAndRemind() {
    if (services_.session)
        launch(services_.session->refreshRequested());
    // The refresh is not awaited, so these two may still go by the user known before it. If it
    // then reports the address verified, onState leads to synchronise, which withdraws the notice.
    remind();
    offer();
}

void EmailVerificationReminder::remind() {
    // The order matters: dueAndMarked writes the time when it agrees, so asking it first would use
    // up the hour without showing anything.
    if (!unverified() || !dueAndMarked(kReminderKey))
        return;
    const AppL10n& texts = *Texts::instance().current();
    const QString address = user_->email().isEmpty() ? texts.yourEmail() : user_->email();
    services_.notice.show(texts.verifyYourEmail(), texts.tapToVerifyAddress().arg(address));
}

void EmailVerificationReminder::offer() {
    // An open dialog is checked before the time is marked, so it does not use up the next hour's
    // offer.
    if (!unverified() || dialogOpen_ || !dueAndMarked(kDialogKey))
        return;
    // After the current frame, and only if a refresh meanwhile did not find the address verified.
    QTimer::singleShot(0, this, [this] {
        if (!isClosed() && unverified())
            setDialogOpen(true);
    });
}

bool EmailVerificationReminder::dueAndMarked(const QString& key) {
    const qint64 now = services_.nowMs();
    // A key never stored counts as 0, so the first call is due. With a time stored at
    // 10:00:00.000, a call at 10:59:59.999 is 3599999 ms later and refused; one at 11:00:00.000 is
    // 3600000 ms later and passes.
    if (now - preferences_.getInt(key).value_or(0) < kInterval.count())
        return false;
    // A failed write still lets this reminder through; only the hourly limit suffers, as the next
    // call compares with the older time.
    if (!preferences_.setInt(key, now))
        qWarning("kestrow: the time of the verification reminder was not stored");
    return true;
}

void EmailVerificationReminder::resendFromDialog() {
    launch(resentFromDialog());
}

QCoro::Task<> EmailVerificationReminder::resentFromDialog() {
    setDialogOpen(false);
    if (isClosed() || resending_)
        co_return;
    // The reminder may be destroyed while the mail request runs. The guard detects that, and the
    // local repository pointer keeps the repository alive until the request ends.
    QPointer<EmailVerificationReminder> self(this);
    const std::shared_ptr<AuthRepository> repository = services_.repository;
    resending_ = true;
    const Either<Failure, std::monostate> result = co_await repository->resendVerification();
    if (!self)
        co_return;
    resending_ = false;
    // The outcome is reported even if the page was closed meanwhile. A failure does not stop the
    // flow: the verification screen still opens, with codeSent false.
    const bool sent = result.fold(
        [](const Failure& failure) {
            MessageBar::instance().showError(failure.message());
            return false;
        },
        [](std::monostate) {
            MessageBar::instance().showSuccess(Texts::instance().current()->verificationEmailSentSpam());
            return true;
        });
    if (!isClosed())
        co_await openVerification(sent);
}

void EmailVerificationReminder::dismissDialog() {
    setDialogOpen(false);
}

void EmailVerificationReminder::notificationTapped(const QString& payload) {
    if (payload == PushNotifications::kVerificationPayload && !isClosed() && unverified())
        launch(openVerification(false));
}

QCoro::Task<> EmailVerificationReminder::openVerification(bool codeSent) {
    QPointer<EmailVerificationReminder> self(this);
    // Resumes when the pushed screen is finished. Its result is ignored; the session is asked
    // instead whether the address is now verified.
    co_await navigator_.pushForResult(kVerifyPath, verificationExtra(codeSent));
    if (self && services_.session)
        launch(services_.session->refreshRequested());
}

QVariant EmailVerificationReminder::verificationExtra(bool codeSent) const {
    return QVariantMap{{QStringLiteral("email"), email()}, {QStringLiteral("codeSent"), codeSent}};
}

void EmailVerificationReminder::setDialogOpen(bool open) {
    if (dialogOpen_ == open)
        return;
    dialogOpen_ = open;
    emit dialogOpenChanged();
}

} // namespace kestrow
