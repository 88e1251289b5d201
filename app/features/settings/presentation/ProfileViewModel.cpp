/*
 * Backs the profile form: the three name fields are filled from the session's user, edited locally
 * and sent trimmed to the account repository. Email, initials and avatar colour are read from the
 * session at each call, so they follow its changes. A session's signal enters through follow(),
 * while save() starts send(), which reports the outcome in the message bar. Without a session the
 * form shows empty fields and placeholders.
 */
#include "features/settings/presentation/ProfileViewModel.h"

#include "core/diagnostics/ErrorHooks.h"
#include "core/i18n/Texts.h"
#include "core/session/ProfileIdentity.h"
#include "core/session/Session.h"
#include "core/widgets/MessageBar.h"
#include "features/auth/api/AuthRepository.h"

namespace kestrow {

ProfileViewModel::ProfileViewModel(std::shared_ptr<AuthRepository> account, Session* session,
                                   Navigator navigator, std::shared_ptr<Session> owned, QObject* parent)
    : PageViewModel(parent)
    , account_(std::move(account))
    , session_(session)
    , owned_(std::move(owned))
    , navigator_(std::move(navigator)) {
    if (session_)
        connect(session_, &Session::userChanged, this, &ProfileViewModel::follow);
    // The signal announces later changes only; a user the session already has is picked up by this
    // call.
    follow();
}

ProfileViewModel::~ProfileViewModel() = default;

QString ProfileViewModel::email() const {
    const auto user = session_ ? session_->user() : std::nullopt;
    return user ? user->email : QString();
}

QString ProfileViewModel::initials() const {
    const auto user = session_ ? session_->user() : std::nullopt;
    return user ? profileInitials(*user) : QStringLiteral("?");
}

QColor ProfileViewModel::avatarColor() const {
    const auto user = session_ ? session_->user() : std::nullopt;
    return user ? profileAvatarColor(*user) : avatarColors().first();
}

void ProfileViewModel::update(QString& field, const QString& value) {
    if (field == value)
        return;
    field = value;
    emit formChanged();
}

void ProfileViewModel::follow() {
    const auto user = session_ ? session_->user() : std::nullopt;
    // Filling happens once, with the first user seen, so a later userChanged cannot overwrite what
    // is being typed. The signal below is still emitted each time, for the values read live.
    if (user && !filled_) {
        filled_ = true;
        firstName_ = user->firstName.value_or(QString());
        lastName_ = user->lastName.value_or(QString());
        username_ = user->username.value_or(QString());
        emit formChanged();
    }
    emit userChanged();
}

void ProfileViewModel::close() {
    PageViewModel::close();
    // Disconnecting comes before owned_ is closed, so nothing the session emits while closing
    // reaches follow(). A session given only as a plain pointer stays open.
    if (session_)
        disconnect(session_, nullptr, this, nullptr);
    if (owned_)
        owned_->close();
}

void ProfileViewModel::back() {
    if (!isClosed())
        navigator_.back(QStringLiteral("/settings"));
}

void ProfileViewModel::setSaving(bool saving) {
    if (saving_ == saving)
        return;
    saving_ = saving;
    emit savingChanged();
}

void ProfileViewModel::save() {
    if (isClosed() || saving_)
        return;
    setSaving(true);
    launch(send(firstName_.trimmed(), lastName_.trimmed(), username_.trimmed()));
}

// The names are taken by value because save() passes temporaries, and references to them would
// dangle after the first suspension.
QCoro::Task<> ProfileViewModel::send(QString firstName, QString lastName, QString username) {
    QPointer<ProfileViewModel> self(this);
    const std::shared_ptr<AuthRepository> account = account_;
    const Either<Failure, User> saved = co_await account->updateProfile(firstName, lastName, username);
    if (!self)
        co_return;
    // Reset before the closed check, so the flag is right on a closed page too; only the message
    // and the navigation are skipped there.
    setSaving(false);
    if (isClosed())
        co_return;
    const AppL10n& texts = *Texts::instance().current();
    saved.fold([&](const Failure&) { MessageBar::instance().showError(texts.couldNotUpdateProfile()); },
               [&](const User&) {
                   // Launched, not awaited: leaving the page does not wait for the session's
                   // check.
                   if (session_)
                       launch(session_->checkAgain());
                   back();
                   MessageBar::instance().showSuccess(texts.profileUpdated());
               });
}

} // namespace kestrow
