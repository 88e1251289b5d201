// Equality of the auth states: kinds alone, users by the user's own identity, errors by their message.
#include "features/auth/application/AuthState.h"

#include <QTest>

using namespace kestrow;

namespace {

User user(const QString& id, bool verified = false, const QString& firstName = "Ana") {
    return User({.id = id,
                 .email = id + "@example.com",
                 .firstName = firstName,
                 .emailVerified = verified,
                 .createdAt = QDateTime::currentDateTimeUtc()});
}

} // namespace

// Has to stand at global scope, since the macro specialises a Qt template, and ahead of the first
// addColumn<AuthState>. It lets the test table hold the states and QFETCH read them back.
Q_DECLARE_METATYPE(kestrow::AuthState)

class AuthStateTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before equality() and then calls equality() once for each row. The first
    // four rows compare a kind with itself, the later ones vary either the kind or what the state
    // carries.
    void equality_data() {
        QTest::addColumn<AuthState>("a");
        QTest::addColumn<AuthState>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("initial") << AuthState::initial() << AuthState::initial() << true;
        QTest::newRow("loading") << AuthState::loading() << AuthState::loading() << true;
        QTest::newRow("unauthenticated")
            << AuthState::unauthenticated() << AuthState::unauthenticated() << true;
        QTest::newRow("register success")
            << AuthState::registerSuccess() << AuthState::registerSuccess() << true;
        QTest::newRow("initial, loading") << AuthState::initial() << AuthState::loading() << false;
        QTest::newRow("unauthenticated, register success")
            << AuthState::unauthenticated() << AuthState::registerSuccess() << false;
        // Id and verified flag agree and only the first name differs, "Ana" against "Bo", so a
        // changed profile name alone does not make a new state.
        QTest::newRow("same user, other name") << AuthState::authenticated(user("u-1"))
                                               << AuthState::authenticated(user("u-1", false, "Bo")) << true;
        QTest::newRow("other user") << AuthState::authenticated(user("u-1"))
                                    << AuthState::authenticated(user("u-2")) << false;
        // The same id is not enough: emailVerified false against true must compare unequal, or the
        // step from unverified to verified would look like no change.
        QTest::newRow("same user, now verified")
            << AuthState::authenticated(user("u-1")) << AuthState::authenticated(user("u-1", true)) << false;
        QTest::newRow("same message") << AuthState::error("No") << AuthState::error("No") << true;
        QTest::newRow("other message") << AuthState::error("No") << AuthState::error("Nope") << false;
        QTest::newRow("error, unauthenticated")
            << AuthState::error("") << AuthState::unauthenticated() << false;
    }
    void equality() {
        QFETCH(AuthState, a);
        QFETCH(AuthState, b);
        QFETCH(bool, equal);
        // Compared in both orders, so that an operator treating its two sides differently fails on
        // one of them.
        QCOMPARE(a == b, equal);
        QCOMPARE(b == a, equal);
    }

    void onlyAuthenticatedCarriesAUserAndOnlyErrorAMessage() {
        QCOMPARE(AuthState::authenticated(user("u-1")).user()->id(), QString("u-1"));
        QCOMPARE(AuthState::error("Invalid email or password").message(),
                 QString("Invalid email or password"));
        // QVERIFY returns from the whole function when it fails, so the first state with a user
        // ends the test. The second loop swaps the error for an authenticated state, the kind left
        // out here.
        for (const AuthState& state :
             {AuthState::initial(), AuthState::loading(), AuthState::unauthenticated(),
              AuthState::registerSuccess(), AuthState::error("x")})
            QVERIFY(!state.user());
        for (const AuthState& state :
             {AuthState::initial(), AuthState::loading(), AuthState::unauthenticated(),
              AuthState::registerSuccess(), AuthState::authenticated(user("u-1"))})
            QVERIFY(state.message().isEmpty());
    }
};

QTEST_GUILESS_MAIN(AuthStateTest)

#include "AuthStateTest.moc"
