// The auth controller over the real repository, keychain and a loopback backend: the server's message on
// a wrong password, registration that signs nobody in, a failed refresh that changes nothing, two
// controllers that never share states, and — with the backend gone — check and sign-out still ending
// signed out.
#include "AuthBackendAnswers.h"
#include "Await.h"
#include "LoopbackAppConfig.h"
#include "core/network/ApiClient.h"
#include "core/storage/PreferenceStore.h"
#include "core/storage/SecureStorage.h"
#include "features/auth/application/AuthBloc.h"
#include "features/auth/infrastructure/AuthRemoteDataSource.h"
#include "features/auth/infrastructure/AuthRepositoryImpl.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrow;
using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

// Every state a controller emits, in order.
class Recorder {
public:
    // Listens from construction on, so a Recorder made after a sign-in holds only what follows it.
    // The lambda captures this, so the Recorder has to live for as long as the controller may
    // emit.
    explicit Recorder(AuthBloc& bloc) {
        QObject::connect(&bloc, &AuthBloc::stateChanged, &bloc,
                         [this](const AuthState& state) { states_ << state; });
    }
    QList<AuthState::Kind> kinds() const {
        QList<AuthState::Kind> kinds;
        for (const AuthState& state : states_)
            kinds << state.kind();
        return kinds;
    }
    // Needs at least one recorded state, so check kinds() first.
    const AuthState& last() const { return states_.last(); }

private:
    QList<AuthState> states_;
};

using Kind = AuthState::Kind;

} // namespace

class AuthBlocBackendTest : public QObject {
    Q_OBJECT
public:
    // Takes the server over from main(), which needed its address for the configuration, so that
    // the last test can destroy it.
    explicit AuthBlocBackendTest(std::unique_ptr<TestHttpServer> server)
        : server_(std::move(server)) {}

private slots:
    // One storage and one repository serve all the tests, which is how separate controllers come
    // to find the same session.
    void initTestCase() {
        storage_ = std::make_shared<SecureStorage>();
        preferences_ = std::make_unique<PreferenceStore>(dir_.filePath("preferences.json"));
        repository_ = std::make_shared<AuthRepositoryImpl>(
            std::make_shared<AuthRemoteDataSource>(std::make_shared<ApiClient>(storage_)), storage_,
            *preferences_);
    }

    // The storage outlives each test. Without this, twoControllersNeverShareStates() could find
    // the previous test's session at its first check.
    void init() { await(storage_->clearAll()); }

    void wrongPasswordShowsTheServersMessage() {
        server_->route("POST", "/api/v1/auth/login", answer({{"message", "Invalid email or password"}}, 401));
        AuthBloc bloc(repository_);
        Recorder recorder(bloc);

        await(bloc.loginRequested("ana@example.com", "wrong", true));

        QCOMPARE(recorder.kinds(), QList<Kind>({Kind::Loading, Kind::Error}));
        QCOMPARE(bloc.state().message(), QString("Invalid email or password"));
    }

    void registrationSignsNobodyIn() {
        // The answer holds no tokens, so the controller must end without a user and leave no
        // session in storage.
        server_->route("POST", "/api/v1/auth/register", answer({{"message", "Account created"}}, 201));
        AuthBloc bloc(repository_);
        Recorder recorder(bloc);

        await(bloc.registerRequested("ana@example.com", "Pw-1", std::nullopt, std::nullopt));

        QCOMPARE(recorder.kinds(), QList<Kind>({Kind::Loading, Kind::RegisterSuccess}));
        QVERIFY(!await(storage_->hasSession()));
    }

    void failedRefreshLeavesTheUserSignedIn() {
        server_->route("POST", "/api/v1/auth/login", answer(signInAnswer()));
        AuthBloc bloc(repository_);
        await(bloc.loginRequested("ana@example.com", "Pw-1", true));
        QCOMPARE(bloc.state().kind(), Kind::Authenticated);
        // Created only now, so the Loading and Authenticated of the sign-in stay out of the lists
        // compared below.
        Recorder recorder(bloc);

        // A 503 during a refresh emits nothing, not even Loading, and the user from the sign-in
        // stays in place.
        server_->route("GET", "/api/v1/users/me", answer({{"message", "Maintenance"}}, 503));
        await(bloc.refreshRequested());
        QCOMPARE(recorder.kinds(), QList<Kind>());
        QCOMPARE(bloc.state().user()->id(), QString("u-1"));

        // The same user under another name is no change either.
        json renamed = userObject();
        renamed["firstName"] = "Anna";
        server_->route("GET", "/api/v1/users/me", answer(renamed));
        await(bloc.refreshRequested());
        QCOMPARE(recorder.kinds(), QList<Kind>());

        json verifiedNow = userObject();
        // userObject() has this flag true, so the answer differs from the user held so far. Unlike
        // the new name, that counts as a change and brings one Authenticated state with the new
        // user.
        verifiedNow["emailVerified"] = false;
        server_->route("GET", "/api/v1/users/me", answer(verifiedNow));
        await(bloc.refreshRequested());
        QCOMPARE(recorder.kinds(), QList<Kind>({Kind::Authenticated}));
        QVERIFY(!recorder.last().user()->emailVerified());
    }

    void twoControllersNeverShareStates() {
        server_->route("POST", "/api/v1/auth/login", answer(signInAnswer()));
        server_->route("GET", "/api/v1/users/me", answer(userObject()));
        AuthBloc splash(repository_);
        AuthBloc signIn(repository_);
        Recorder splashStates(splash);
        Recorder signInStates(signIn);

        // Storage is empty at this point, so the check ends Unauthenticated although a profile
        // answer is ready.
        await(splash.checkRequested());
        QCOMPARE(splash.state().kind(), Kind::Unauthenticated);
        await(signIn.loginRequested("ana@example.com", "Pw-1", true));

        QCOMPARE(signInStates.kinds(), QList<Kind>({Kind::Loading, Kind::Authenticated}));
        QCOMPARE(splashStates.kinds(), QList<Kind>({Kind::Loading, Kind::Unauthenticated}));
        QCOMPARE(splash.state().kind(), Kind::Unauthenticated);

        // The splash screen's controller learns of the session only when it asks.
        await(splash.checkRequested());
        QCOMPARE(splash.state().kind(), Kind::Authenticated);
        // The second check by splash added nothing to the two states of signIn.
        QCOMPARE(signInStates.kinds().size(), 2);
    }

    // Runs last: it stops the server.
    void withoutTheBackendCheckAndSignOutEndSignedOut() {
        // Qt Test runs the slots in declaration order, so a test added below this one would find
        // no server.
        server_->route("POST", "/api/v1/auth/login", answer(signInAnswer()));
        AuthBloc bloc(repository_);
        await(bloc.loginRequested("ana@example.com", "Pw-1", true));
        server_.reset();
        Recorder recorder(bloc);

        await(bloc.checkRequested());
        QCOMPARE(recorder.kinds(), QList<Kind>({Kind::Loading, Kind::Unauthenticated}));
        // A check that cannot reach the backend leaves the tokens in place; it is the sign-out
        // below that removes them.
        QVERIFY(await(storage_->hasSession()));

        await(bloc.logoutRequested());
        // The recorder spans both calls, so the first two states are those of the check.
        QCOMPARE(recorder.kinds(),
                 QList<Kind>({Kind::Loading, Kind::Unauthenticated, Kind::Loading, Kind::Unauthenticated}));
        QVERIFY(!await(storage_->hasSession()));
    }

private:
    std::unique_ptr<TestHttpServer> server_;
    // Members are destroyed in reverse order, so the directory goes after the store that has its
    // file there.
    QTemporaryDir dir_;
    std::shared_ptr<SecureStorage> storage_;
    std::unique_ptr<PreferenceStore> preferences_;
    std::shared_ptr<AuthRepositoryImpl> repository_;
};

// The configuration needs the address of a running server and is set before initTestCase() builds
// the ApiClient. The server is moved into the test last, because the local pointer is empty
// afterwards.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    auto server = std::make_unique<TestHttpServer>();
    initializeAppConfigFor(*server);
    AuthBlocBackendTest test(std::move(server));
    return QTest::qExec(&test, argc, argv);
}

#include "AuthBlocBackendTest.moc"
