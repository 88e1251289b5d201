// The auth controller over a stand-in repository whose calls finish when the test answers them: the states
// each event leads to (answered, failed, or broken by a throwing repository), the arguments handed on,
// equal states not emitted twice, two handlers interleaving, and a controller closed or destroyed while a
// request is out.
#include "features/auth/application/AuthBloc.h"

#include "Await.h"
#include "core/utils/SharedResult.h"
#include "features/auth/api/AuthRepository.h"

#include <QTest>
#include <stdexcept>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

User user(const QString& id, bool verified = true, const QString& firstName = "Ana") {
    return User({.id = id,
                 .email = id + "@example.com",
                 .firstName = firstName,
                 .emailVerified = verified,
                 .createdAt = QDateTime::currentDateTimeUtc()});
}

// One kind of repository call: answered at once with `immediate` when it is set, otherwise held until the
// test answers it; thrown out of when `throws` is set.
template <typename T>
struct Calls {
    // Copied on each call and not used up, so one setting answers any number of calls until it is
    // replaced.
    std::optional<T> immediate;
    bool throws = false;
    // Oldest first. The waiting coroutine shares ownership, so the result stays alive while
    // answer() takes it off the list and resumes the handler. The list must not be empty when
    // answer() is called.
    QList<std::shared_ptr<SharedResult<T>>> held;
    // Counts calls that throw as well, since it is raised before anything else happens.
    int count = 0;

    // A QCoro task starts running when it is called, so by the time next() returns the call has
    // been counted and, if it has to wait, put in the held list.
    QCoro::Task<T> next() {
        ++count;
        // Checked before `immediate`, so throwing wins when both are set. Inside a coroutine the
        // exception is kept in the task and comes out where the handler awaits it, not at the call
        // itself.
        if (throws)
            throw std::runtime_error("repository broke its promise");
        if (immediate)
            co_return *immediate;
        auto answer = std::make_shared<SharedResult<T>>();
        held << answer;
        co_return co_await *answer;
    }
    // Resumes the oldest held call, and with it the handler waiting for it, before returning.
    void answer(T value) { held.takeFirst()->set(std::move(value)); }
};

using Done = Either<Failure, std::monostate>;
const Done kDone = right(std::monostate());

// The calls the tests steer go through a Calls member each. The others answer at once with a fixed
// value, as they are there just to make the class complete.
class FakeRepository : public AuthRepository {
public:
    Calls<FoundSession> restores;
    Calls<FoundSession> storedSessions;
    Calls<Either<Failure, SignIn>> logins;
    Calls<Done> registrations;
    Calls<Done> logouts;
    Calls<Either<Failure, User>> currentUsers;
    // One line for each login and registration, written when the call arrives and not when it is
    // answered.
    QStringList arguments;

    QCoro::Task<Either<Failure, SignIn>> login(QString identifier, QString password,
                                               bool rememberMe) override {
        // The flag is written as a number, so false gives "login ana pw-1 0".
        arguments << QString("login %1 %2 %3").arg(identifier, password).arg(rememberMe);
        return logins.next();
    }
    QCoro::Task<Done> registerAccount(QString email, std::optional<QString> firstName,
                                      std::optional<QString> lastName, QString password) override {
        // A name that was not given is written as "-", which keeps it apart from an empty one.
        arguments << QString("register %1 %2 %3 %4")
                         .arg(email, firstName.value_or("-"), lastName.value_or("-"), password);
        return registrations.next();
    }
    QCoro::Task<Done> logout() override { return logouts.next(); }
    QCoro::Task<Either<Failure, User>> getCurrentUser() override { return currentUsers.next(); }
    QCoro::Task<Either<Failure, User>> updateProfile(QString, QString, QString) override {
        co_return left(Failure(UnknownFailure()));
    }
    QCoro::Task<FoundSession> restoreSession() override { return restores.next(); }
    QCoro::Task<FoundSession> storedSession() override { return storedSessions.next(); }
    QCoro::Task<Done> resendVerification() override { co_return kDone; }
    QCoro::Task<Done> setPassword(QString) override { co_return kDone; }
    QCoro::Task<Either<Failure, SocialSignIn>> oauthLogin(QString, QString) override {
        co_return left(Failure(UnknownFailure()));
    }
    QCoro::Task<SocialProviders> socialProviders() override { co_return SocialProviders{}; }

    void answerEverythingWith(bool success) {
        const User signedIn = user("u-1");
        // FoundSession has no failure side: finding nothing is an empty one, so that is what the
        // failing repository returns here.
        restores.immediate = success ? FoundSession{.user = signedIn} : FoundSession();
        storedSessions.immediate = restores.immediate;
        logins.immediate = success ? Either<Failure, SignIn>(right(SignIn{{"access", "refresh"}, signedIn}))
                                   : left(Failure(AuthFailure("Invalid email or password")));
        registrations.immediate = success ? kDone : left(Failure(ServerFailure("An account already exists")));
        // Signing out never fails; a repository that says otherwise still signs out.
        logouts.immediate = success ? kDone : left(Failure(NetworkFailure()));
        currentUsers.immediate =
            success ? Either<Failure, User>(right(signedIn)) : left(Failure(NetworkFailure()));
    }
    // Sets the flag that next() looks at first, so these calls throw whatever answers were
    // prepared.
    void throwEverywhere() {
        restores.throws = storedSessions.throws = logins.throws = registrations.throws = logouts.throws =
            currentUsers.throws = true;
    }
};

// Turns a state into one line that lists can compare. Just the id and the message of a signed-in
// user go in, so a test about another field has to look at the state itself.
QString describe(const AuthState& state) {
    switch (state.kind()) {
    case AuthState::Kind::Initial:
        return "Initial";
    case AuthState::Kind::Loading:
        return "Loading";
    case AuthState::Kind::Authenticated:
        // An empty message would leave a blank at the end, which trimmed() removes: the result is
        // "Authenticated u-1".
        return ("Authenticated " + state.user()->id() + " " + state.message()).trimmed();
    case AuthState::Kind::Unauthenticated:
        return ("Unauthenticated " + state.message()).trimmed();
    case AuthState::Kind::Error:
        return "Error " + state.message();
    case AuthState::Kind::RegisterSuccess:
        return "RegisterSuccess";
    }
    // Reached only by a value outside the enumerators, since the cases above all return.
    return {};
}

// Every state a controller emits, in order.
struct Recorder {
    QStringList states;
    // The connection keeps a pointer to this object, so a Recorder may not be moved and has to
    // live for as long as the controller can emit. It starts empty: a state the controller had
    // before is not recorded.
    explicit Recorder(AuthBloc& bloc) {
        QObject::connect(&bloc, &AuthBloc::stateChanged, &bloc,
                         [this](const AuthState& state) { states << describe(state); });
    }
};

// The order matters: the row names in eachEventLeadsToItsStates_data() are looked up by the number
// of the enumerator.
enum class Event { Check, Login, Register, Logout, Refresh };

// Not a coroutine itself: it hands the controller's own task to the caller, who has to await it.
QCoro::Task<> send(AuthBloc& bloc, Event event) {
    switch (event) {
    case Event::Check:
        return bloc.checkRequested();
    case Event::Login:
        return bloc.loginRequested("ana@example.com", "Secret-pass1", true);
    case Event::Register:
        return bloc.registerRequested("ana@example.com", "Secret-pass1", "Ana", std::nullopt);
    case Event::Logout:
        return bloc.logoutRequested();
    case Event::Refresh:
        return bloc.refreshRequested();
    }
    throw std::logic_error("unknown event");
}

} // namespace

// Lets an Event be a column of test data. It specialises a Qt template and therefore stands
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Event)

class AuthBlocTest : public QObject {
    Q_OBJECT
private slots:
    void startsInitial() {
        AuthBloc bloc(std::make_shared<FakeRepository>());
        QCOMPARE(describe(bloc.state()), QString("Initial"));
    }

    void eachEventLeadsToItsStates_data() {
        QTest::addColumn<Event>("event");
        QTest::addColumn<QString>("repository");
        QTest::addColumn<QStringList>("expected");
        // Adds one row for each event under a repository that answers, fails or throws. The names
        // are in the order of Event, so Event::Logout, number 3, finds "logout".
        const auto rows = [](const char* repository, QList<QPair<Event, QStringList>> cases) {
            const QStringList names{"check", "login", "register", "logout", "refresh"};
            for (const auto& [event, states] : cases)
                QTest::addRow("%s, %s", qPrintable(names[int(event)]), repository)
                    << event << QString(repository) << states;
        };
        // Refresh is the one event without Loading: it runs behind a screen that is already shown.
        rows("answers", {{Event::Check, {"Loading", "Authenticated u-1"}},
                         {Event::Login, {"Loading", "Authenticated u-1"}},
                         {Event::Register, {"Loading", "RegisterSuccess"}},
                         {Event::Logout, {"Loading", "Unauthenticated"}},
                         {Event::Refresh, {"Authenticated u-1"}}});
        // A failed refresh emits nothing, so the user keeps the state they had. A failed check is
        // no error either but leads to Unauthenticated.
        rows("fails", {{Event::Check, {"Loading", "Unauthenticated"}},
                       {Event::Login, {"Loading", "Error Invalid email or password"}},
                       {Event::Register, {"Loading", "Error An account already exists"}},
                       {Event::Logout, {"Loading", "Unauthenticated"}},
                       {Event::Refresh, {}}});
        // The text of the exception must not reach the user: login and registration show a fixed
        // sentence instead. Check and logout end as they do when the repository fails.
        rows("throws", {{Event::Check, {"Loading", "Unauthenticated"}},
                        {Event::Login, {"Loading", "Error An unexpected error occurred."}},
                        {Event::Register, {"Loading", "Error An unexpected error occurred."}},
                        {Event::Logout, {"Loading", "Unauthenticated"}},
                        {Event::Refresh, {}}});
    }
    void eachEventLeadsToItsStates() {
        QFETCH(Event, event);
        QFETCH(QString, repository);
        QFETCH(QStringList, expected);
        const auto fake = std::make_shared<FakeRepository>();
        // The fake is set up before the event is sent, so the calls finish at once and await() has
        // nothing to wait for from the test.
        if (repository == "throws")
            fake->throwEverywhere();
        else
            fake->answerEverythingWith(repository == "answers");
        AuthBloc bloc(fake);
        Recorder recorder(bloc);

        await(send(bloc, event));

        QCOMPARE(recorder.states, expected);
        // With no state emitted the controller must still be where it began, which is the case for
        // a refresh that fails or throws.
        QCOMPARE(describe(bloc.state()), expected.isEmpty() ? QString("Initial") : expected.last());
    }

    // What the user is told about how the session is kept travels with the state the screens show.
    void noticesReachTheStates_data() {
        QTest::addColumn<Event>("event");
        QTest::addColumn<QString>("expected");
        QTest::newRow("check") << Event::Check << "Unauthenticated keychain unread";
        QTest::newRow("login") << Event::Login << "Authenticated u-1 this run only";
    }
    // The notice arrives as the message of the state, with a user or without one. The check finds
    // no session and yet has something to say, and the login hands its notice over as the third
    // member of SignIn.
    void noticesReachTheStates() {
        QFETCH(Event, event);
        QFETCH(QString, expected);
        const auto fake = std::make_shared<FakeRepository>();
        fake->restores.immediate = FoundSession{.notice = "keychain unread"};
        fake->logins.immediate = right(SignIn{{"access", "refresh"}, user("u-1"), "this run only"});
        AuthBloc bloc(fake);
        await(send(bloc, event));
        QCOMPARE(describe(bloc.state()), expected);
    }

    // The controller takes the password before the names, the repository after them. All of these
    // are texts, so the compiler would not notice a mix-up. The missing first name has to stay
    // missing and not take the place of the last.
    void argumentsReachTheRepositoryInItsOrder() {
        const auto fake = std::make_shared<FakeRepository>();
        fake->answerEverythingWith(true);
        AuthBloc bloc(fake);
        await(bloc.loginRequested("ana", "pw-1", false));
        await(bloc.registerRequested("bo@example.com", "pw-2", std::nullopt, "Lima"));
        QCOMPARE(fake->arguments, QStringList({"login ana pw-1 0", "register bo@example.com - Lima pw-2"}));
    }

    // The screens listen for changes: the same state again is no change.
    void equalStatesAreEmittedOnce() {
        const auto fake = std::make_shared<FakeRepository>();
        fake->answerEverythingWith(true);
        AuthBloc bloc(fake);
        Recorder recorder(bloc);
        await(bloc.checkRequested());

        // Same id and same verified flag, so the new state equals the current one. It is neither
        // emitted nor kept, which is why the first name is still "Ana" below.
        fake->currentUsers.immediate = right(user("u-1", true, "Renamed"));
        await(bloc.refreshRequested());
        QCOMPARE(recorder.states, QStringList({"Loading", "Authenticated u-1"}));
        QCOMPARE(bloc.state().user()->firstName(), std::optional<QString>("Ana"));

        // The verified flag does count: this refresh gives the third state.
        fake->currentUsers.immediate = right(user("u-1", false));
        await(bloc.refreshRequested());
        QCOMPARE(recorder.states.size(), 3);
        QVERIFY(!bloc.state().user()->emailVerified());

        // A new state is compared with the current one alone and not with earlier ones. The second
        // logout therefore emits both states again, as Loading lies between the two
        // Unauthenticated.
        await(bloc.logoutRequested());
        await(bloc.logoutRequested());
        QCOMPARE(recorder.states.mid(3),
                 QStringList({"Loading", "Unauthenticated", "Loading", "Unauthenticated"}));
    }

    // What the shell and the other features see of it: the user's display data, a change only when those
    // change, and word when nobody is signed in any more.
    void theSessionFollowsTheStates() {
        const auto fake = std::make_shared<FakeRepository>();
        fake->answerEverythingWith(true);
        AuthBloc bloc(fake);
        // Seen through the interface, so the test uses no more than other features can.
        Session& session = bloc;
        // The underscore is needed because Qt defines the plain word as a macro.
        QStringList signals_;
        QObject::connect(&session, &Session::userChanged, &bloc, [&] {
            signals_ << (session.user() ? "user " + session.user()->email : QString("no user"));
        });
        QObject::connect(&session, &Session::signedOut, &bloc, [&] { signals_ << "signed out"; });
        QCOMPARE(session.user(), std::nullopt);

        await(session.checkAgain());
        QCOMPARE(session.user(),
                 (SessionUser{.email = "u-1@example.com", .firstName = "Ana", .emailVerified = true}));
        // The address stays the same but the verified flag changes, which is why the expected list
        // holds the same user line twice.
        fake->currentUsers.immediate = right(user("u-1", false));
        await(bloc.refreshRequested());
        QVERIFY(!session.user()->emailVerified);
        // The second sign-out changes no user and says nothing, although it passes through the
        // same states. In the first, the user is gone before signedOut is emitted, so a listener
        // to signedOut no longer finds one.
        await(session.signOut());
        await(session.signOut());

        QCOMPARE(signals_,
                 QStringList({"user u-1@example.com", "user u-1@example.com", "no user", "signed out"}));
        // A later check reads the session stored now; only the start-up applies the remember-me rule.
        QCOMPARE(fake->restores.count, 0);
        QCOMPARE(fake->storedSessions.count, 1);
        // The second sign-out still reaches the repository, even though nobody is signed in.
        QCOMPARE(fake->logouts.count, 2);

        // A check that finds no session says so as well; a failed sign-in is no sign-out.
        AuthBloc other(fake);
        QStringList otherSignals;
        QObject::connect(&other, &Session::signedOut, &other, [&] { otherSignals << "signed out"; });
        // The same fake serves the second controller and now fails. The wrong login ends in Error
        // and not in Unauthenticated, so no sign-out is reported. The check does end there and
        // reports one, though this controller never had a user.
        fake->answerEverythingWith(false);
        await(other.loginRequested("ana@example.com", "wrong", true));
        QVERIFY(otherSignals.isEmpty());
        await(other.checkAgain());
        QCOMPARE(otherSignals, QStringList({"signed out"}));
    }

    // A second event does not wait for the first: whichever handler finishes last decides.
    void handlersInterleaveAndTheLastToFinishDecides_data() {
        QTest::addColumn<bool>("loginFinishesFirst");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("check first") << false
                                     << QStringList({"Loading", "Unauthenticated", "Authenticated u-1"});
        QTest::newRow("login first") << true
                                     << QStringList({"Loading", "Authenticated u-1", "Unauthenticated"});
    }
    void handlersInterleaveAndTheLastToFinishDecides() {
        QFETCH(bool, loginFinishesFirst);
        QFETCH(QStringList, expected);
        const auto fake = std::make_shared<FakeRepository>();
        AuthBloc bloc(fake);
        Recorder recorder(bloc);

        // Nothing is set to answer at once, so both handlers run up to their repository call and
        // wait there. The tasks are kept to see later that they finished.
        QCoro::Task<> login = bloc.loginRequested("ana@example.com", "Secret-pass1", true);
        QCoro::Task<> check = bloc.checkRequested();
        // Both are out at once; the second Loading equals the first and is not emitted.
        QCOMPARE(fake->logins.held.size(), 1);
        QCOMPARE(fake->restores.held.size(), 1);
        QCOMPARE(recorder.states, QStringList({"Loading"}));

        // answer() resumes the waiting handler before it returns, so the order of these calls is
        // the order in which the handlers finish.
        const auto answerLogin = [&] {
            fake->logins.answer(right(SignIn{{"access", "refresh"}, user("u-1")}));
        };
        const auto answerCheck = [&] { fake->restores.answer(FoundSession()); };
        if (loginFinishesFirst) {
            answerLogin();
            answerCheck();
        } else {
            answerCheck();
            answerLogin();
        }
        QVERIFY(login.isReady());
        QVERIFY(check.isReady());
        // With the login answered first, the check that finds no session has the last word and the
        // user ends up signed out.
        QCOMPARE(recorder.states, expected);
    }

    void aClosedControllerEmitsNothingMore() {
        const auto fake = std::make_shared<FakeRepository>();
        AuthBloc bloc(fake);
        Recorder recorder(bloc);
        QCoro::Task<> login = bloc.loginRequested("ana@example.com", "Secret-pass1", true);

        // Closed while the login is waiting. Its answer still arrives and the handler has to run
        // to its end, but the state it would lead to is dropped.
        bloc.close();
        fake->logins.answer(right(SignIn{{"access", "refresh"}, user("u-1")}));
        // An empty session is ready, so the check cannot hang on the fake even if it gets that
        // far.
        fake->restores.immediate.emplace();
        await(bloc.checkRequested());

        QVERIFY(login.isReady());
        QVERIFY(bloc.isClosed());
        QCOMPARE(recorder.states, QStringList({"Loading"}));
        // The state stays at the last one emitted before closing; it is not set back to Initial.
        QCOMPARE(describe(bloc.state()), QString("Loading"));
    }

    void aControllerDestroyedMidRequestIsLeftAlone() {
        const auto fake = std::make_shared<FakeRepository>();
        auto bloc = std::make_unique<AuthBloc>(fake);
        QCoro::Task<> logout = bloc->logoutRequested();
        QCoro::Task<> refresh = bloc->refreshRequested();
        // Both handlers are waiting at this point and outlive their controller. When they are
        // resumed below they may not touch any of its members. The fake is still there because the
        // test owns a share of it.
        bloc.reset();

        fake->logouts.answer(kDone);
        fake->currentUsers.answer(right(user("u-1")));
        // Finishing is part of the rule: a handler that finds its controller gone has to return,
        // so that whoever awaits its task is not left waiting.
        QVERIFY(logout.isReady());
        QVERIFY(refresh.isReady());
    }
};

// These classes need no windows, so a QCoreApplication is enough to run the tests.
QTEST_GUILESS_MAIN(AuthBlocTest)

#include "AuthBlocTest.moc"
