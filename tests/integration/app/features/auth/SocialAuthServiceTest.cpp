// Social sign-in through a stand-in browser against the devserver's stand-in Google and Apple: the code
// flow end to end, and what the service refuses or treats as cancelled. The browser follows redirects and
// self-posting forms as a real one does, and can be told to tamper with what it forwards.
#include "features/auth/application/SocialAuthService.h"

#include "Await.h"
#include "DevServerProcess.h"
#include "FakeAuthRepository.h"
#include "LoopbackAppConfig.h"
#include "RecordingNavigator.h"
#include "core/i18n/Texts.h"
#include "core/widgets/MessageBar.h"
#include "features/auth/application/AuthBloc.h"
#include "features/auth/infrastructure/LoopbackRedirectListener.h"
#include "features/auth/presentation/SocialAuthViewModel.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <functional>
#include <nlohmann/json.hpp>

using namespace kestrow;
using namespace kestrow::testing;
using json = nlohmann::ordered_json;

namespace {

const QString kGoogleClient = QStringLiteral("kestrow-desktop.apps.kestrow.dev");
const QString kAppleClient = QStringLiteral("dev.kestrow.desktop");

// A Qt message handler is a plain function that cannot capture anything, so the lines it collects
// have to live outside the tests.
QStringList logged;
void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    logged << message;
}

// Follows the page it is given like a browser that needs no clicks: redirects, and forms that post
// themselves. It stops after the answer of the loopback listener, whose page it keeps.
class StandInBrowser {
public:
    // May change a URL before it is requested: the first (the provider's page) or the loopback one.
    std::function<QUrl(QUrl)> tamperAuthorize = [](QUrl url) { return url; };
    // Applied only to the loopback address, just before it is requested. The callback member
    // stores the result, so a test reads there what was really sent.
    std::function<QUrl(QUrl)> tamperCallback = [](QUrl url) { return url; };
    // The URL exactly as the service handed it over, before tamperAuthorize changes it.
    QUrl opened;
    int opens = 0;
    // The loopback address as requested, with the code.
    QUrl callback;
    // Overwritten by each answer on the way. It holds the listener's page only once the last
    // request has finished.
    QByteArray lastPage;

    // Returns at once, as launching a real browser does. The requests then proceed on the event
    // loop while the service waits.
    bool open(const QUrl& url) {
        opened = url;
        ++opens;
        get(tamperAuthorize(url), 0);
        return true;
    }

private:
    void get(const QUrl& url, int step) {
        // The port is left out of the test because the listener's port is known only at run time;
        // host and path are enough to recognise it.
        const bool loopback =
            url.host() == QLatin1String("127.0.0.1") && url.path() == QLatin1String("/callback");
        if (loopback)
            callback = tamperCallback(url);
        QNetworkRequest request(loopback ? callback : url);
        // Redirects are followed by hand so that each hop passes through get(). If Qt followed
        // them itself, the loopback address would be requested without being recognised, recorded
        // or tampered with.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        follow(manager_.get(request), step, loopback);
    }

    // Reads one answer and decides on the next request: a redirect goes back through get(), a
    // self-posting form is posted, and anything else ends the walk.
    void follow(QNetworkReply* reply, int step, bool loopback) {
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, step, loopback] {
            reply->deleteLater();
            lastPage = reply->readAll();
            // Stops after the listener's answer, or when a chain grows too long. The first request
            // is step 0 and an answer at step 8 may still lead to step 9, so one sign-in makes at
            // most ten requests.
            if (loopback || step > 8)
                return;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // A Location header may be relative, so it is resolved against the address that sent
            // it.
            if (status >= 300 && status < 400) {
                get(reply->url().resolved(QUrl(QString::fromUtf8(reply->rawHeader("Location")))), step + 1);
                return;
            }
            const QString page = QString::fromUtf8(lastPage);
            // Matches the literal markup, with method before action. If the server's page changes
            // that order, the walk ends here and the service never gets its answer.
            const QRegularExpressionMatch form =
                QRegularExpression("<form method=\"post\" action=\"([^\"]+)\">").match(page);
            if (!form.hasMatch())
                return;
            QUrlQuery fields;
            auto inputs = QRegularExpression("name=\"([^\"]+)\" value=\"([^\"]*)\"").globalMatch(page);
            while (inputs.hasNext()) {
                const QRegularExpressionMatch input = inputs.next();
                // QUrlQuery leaves a plus sign as it is, and a form body reads that as a space.
                // Encoding the value first keeps it intact: "a+b" is sent as "a%2Bb".
                fields.addQueryItem(input.captured(1),
                                    QString::fromLatin1(QUrl::toPercentEncoding(input.captured(2))));
            }
            // Unlike a redirect, the action is not resolved against the page, so it has to be an
            // absolute URL.
            QNetworkRequest post(QUrl(form.captured(1)));
            post.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                              QNetworkRequest::ManualRedirectPolicy);
            post.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
            // The post itself is never treated as the loopback request. The listener is reached by
            // the redirect that answers the post, which passes through get() and is recorded
            // there.
            follow(manager_.post(post, fields.query(QUrl::FullyEncoded).toUtf8()), step + 1, false);
        });
    }

    QNetworkAccessManager manager_;
};

// Removes the old values before adding the new one. With both present, a reader that takes the
// first match would still see the genuine value and the tampering would have no effect.
QUrl withQueryItem(QUrl url, const QString& name, const QString& value) {
    QUrlQuery query(url);
    query.removeAllQueryItems(name);
    query.addQueryItem(name, value);
    url.setQuery(query);
    return url;
}

// Decodes the middle part of a token: for "h.p.s", section('.', 1, 1) gives "p". The signature is
// not checked, and text that is not JSON gives a discarded value instead of an exception.
json claimsOf(const QString& token) {
    return json::parse(
        QByteArray::fromBase64(token.section('.', 1, 1).toLatin1(), QByteArray::Base64UrlEncoding)
            .toStdString(),
        nullptr, false);
}

// Members are initialised in the order written: the options are built from the server's origin and
// refer to the browser, so both have to stand above them. The openBrowser lambda holds this, so a
// fixture must stay where it was created and outlive the service that uses it.
struct Fixture {
    // Each fixture starts a devserver of its own. The account named here is the one whose address
    // the identity token carries.
    DevServerProcess server{
        DevServerProcess::Options{.extraArguments = {"--oauth-account", "flow@example.com"}}};
    std::shared_ptr<FakeAuthRepository> repository = std::make_shared<FakeAuthRepository>();
    StandInBrowser browser;
    // Only Apple has a redirect address of its own, on the devserver's website, which then hands
    // the answer on to the loopback listener. A test that changes an option has to do so before
    // constructing the service.
    SocialAuthService::Options options{.google = {.clientId = kGoogleClient,
                                                  .authorizeUrl = server.origin() + "/oauth/google/authorize",
                                                  .tokenUrl = server.origin() + "/oauth/google/token",
                                                  .redirectUrl = {}},
                                       .apple = {.clientId = kAppleClient,
                                                 .authorizeUrl = server.origin() + "/oauth/apple/authorize",
                                                 .tokenUrl = server.origin() + "/oauth/apple/token",
                                                 .redirectUrl = server.origin() + "/oauth/apple/return"},
                                       .openBrowser = [this](const QUrl& url) { return browser.open(url); }};
};

// An outcome has three forms: a failure, a finished sign-in, or a success side with nothing in it,
// which means cancelled.
bool cancelled(const SocialAuthService::Outcome& outcome) {
    return outcome.fold([](const Failure&) { return false; },
                        [](const std::optional<SocialSignIn>& done) { return !done.has_value(); });
}

// Gives an empty text for a cancelled sign-in as well as for a completed one, so an empty result
// alone does not prove that the user was signed in.
QString failureOf(const SocialAuthService::Outcome& outcome) {
    return outcome.fold([](const Failure& failure) { return failure.message(); },
                        [](const std::optional<SocialSignIn>&) { return QString(); });
}

} // namespace

class SocialAuthServiceTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { initializeAppConfigWithoutBackend(); }

    void signsInThroughTheBrowser_data() {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("returnText");
        QTest::newRow("google") << "google" << kGoogleClient << "en"
                                << "return to Kestrow VPN";
        QTest::newRow("apple, handed on by the website") << "apple" << kAppleClient << "en"
                                                         << "return to Kestrow VPN";
        QTest::newRow("google, in Arabic") << "google" << kGoogleClient << "ar"
                                           << "والعودة إلى Kestrow VPN";
    }
    void signsInThroughTheBrowser() {
        QFETCH(QString, provider);
        QFETCH(QString, clientId);
        QFETCH(QString, locale);
        QFETCH(QString, returnText);
        // Set before the sign-in starts, since the text of the final page depends on it, and put
        // back to English below because the setting is shared by the whole process.
        Texts::instance().setLocale(QLocale(locale));
        Fixture fixture;
        SocialAuthService service(fixture.repository, fixture.options);
        logged.clear();
        // The handler is swapped only around the sign-in, so the collected lines are those logged
        // while the code and the tokens were in use.
        const QtMessageHandler before = qInstallMessageHandler(keepMessage);
        const SocialAuthService::Outcome outcome =
            await(provider == "google" ? service.signInWithGoogle() : service.signInWithApple());
        qInstallMessageHandler(before);

        QVERIFY2(failureOf(outcome).isEmpty(), qPrintable(failureOf(outcome)));
        QVERIFY(!cancelled(outcome));
        QCOMPARE(fixture.repository->calls, QStringList{"oauthLogin " + provider});
        // Read from the URL the service produced, so these checks concern the service and not what
        // the browser made of it.
        const QUrlQuery asked(fixture.browser.opened);
        QCOMPARE(asked.queryItemValue("code_challenge_method"), QStringLiteral("S256"));
        // The URL may carry the challenge, which is a hash, but not the verifier behind it. Anyone
        // who sees the address could otherwise redeem the code.
        QVERIFY(!asked.hasQueryItem("code_verifier"));
        // value(0) gives an empty string when no token was recorded, where an index would run past
        // the end of the list.
        const json claims = claimsOf(fixture.repository->idTokens.value(0));
        QVERIFY(claims["aud"] == clientId.toStdString());
        // The nonce ties the token to this very request; the provider copies it from the URL into
        // the claims.
        QVERIFY(claims["nonce"] == asked.queryItemValue("nonce", QUrl::FullyDecoded).toStdString());
        QVERIFY(claims["email"] == "flow@example.com");
        // The browser reads the page after the listener has already handed the answer on.
        QTRY_VERIFY(QString::fromUtf8(fixture.browser.lastPage).contains(returnText));
        Texts::instance().setLocale(QLocale(QLocale::English));

        // What grants the sign-in never reaches the log.
        const QString code = QUrlQuery(fixture.browser.callback).queryItemValue("code", QUrl::FullyDecoded);
        // These two checks give the loop below its meaning. An empty code would be found in every
        // line, and an empty log would pass without proving anything.
        QVERIFY(!code.isEmpty());
        QVERIFY(!logged.isEmpty());
        // The verifier's value is not visible to the test, so the word itself is searched for, in
        // any letter case.
        for (const QString& secret :
             {code, fixture.repository->idTokens.value(0), QStringLiteral("verifier")})
            QVERIFY2(logged.filter(secret, Qt::CaseInsensitive).isEmpty(), qPrintable(secret));
    }

    void refusesWhatDoesNotBelongToThisSignIn_data() {
        QTest::addColumn<bool>("forgeState");
        QTest::newRow("a redirect with another state") << true;
        QTest::newRow("an identity token with another nonce") << false;
    }
    // Each row breaks one link and leaves the other whole. A forged state is put on the way back
    // to the listener; a changed nonce is put on the way to the provider, which then issues a
    // token that carries it.
    void refusesWhatDoesNotBelongToThisSignIn() {
        QFETCH(bool, forgeState);
        Fixture fixture;
        if (forgeState)
            fixture.browser.tamperCallback = [](QUrl url) { return withQueryItem(url, "state", "1.forged"); };
        else
            fixture.browser.tamperAuthorize = [](QUrl url) {
                return withQueryItem(url, "nonce", "replayed");
            };
        SocialAuthService service(fixture.repository, fixture.options);
        const SocialAuthService::Outcome outcome = await(service.signInWithGoogle());
        QVERIFY(failureOf(outcome).startsWith("Google sign-in failed: "));
        // The refusal has to come before the repository is called, so a doubtful token never gets
        // as far as the backend.
        QVERIFY(fixture.repository->calls.isEmpty());
    }

    void endsAsCancelled_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel pressed") << "cancel";
        QTest::newRow("no answer in time") << "timeout";
        QTest::newRow("the user declined at the provider") << "declined";
    }
    void endsAsCancelled() {
        QFETCH(QString, how);
        Fixture fixture;
        // The browser callback needs the service, but the service is built from options that
        // already contain the callback. The lambda therefore captures this pointer by reference
        // and reads it later, once it has been filled in.
        SocialAuthService* running = nullptr;
        if (how == "timeout")
            fixture.options.answerTimeout = std::chrono::milliseconds(1);
        // Only the declined row uses the real walk through the pages. Its hook swaps the code for
        // error=access_denied and leaves the state alone, so the answer still belongs to this
        // sign-in.
        if (how == "declined") {
            fixture.browser.tamperCallback = [](QUrl url) {
                QUrlQuery query(url);
                query.removeAllQueryItems("code");
                query.addQueryItem("error", "access_denied");
                url.setQuery(query);
                return url;
            };
        } else {
            // A browser that shows the page and never comes back.
            fixture.options.openBrowser = [&running, how](const QUrl&) {
                // The zero timer delays the cancel until control is back in the event loop. Called
                // directly, it would run inside openBrowser, before the service had begun to wait.
                if (how == "cancel")
                    QTimer::singleShot(0, running, [&running] { running->cancel(); });
                return true;
            };
        }
        SocialAuthService service(fixture.repository, fixture.options);
        // Has to be set before signInWithGoogle(), which calls the browser callback that reads it.
        running = &service;
        const SocialAuthService::Outcome outcome = await(service.signInWithGoogle());
        QVERIFY2(cancelled(outcome), qPrintable(failureOf(outcome)));
        QVERIFY(fixture.repository->calls.isEmpty());
    }

    // Must end as a failure and not as cancelled: failureOf() gives an empty text for a cancelled
    // outcome, so the check tells the two apart.
    void aBrowserThatDoesNotStartIsAFailure() {
        Fixture fixture;
        fixture.options.openBrowser = [](const QUrl&) { return false; };
        SocialAuthService service(fixture.repository, fixture.options);
        QVERIFY(!failureOf(await(service.signInWithGoogle())).isEmpty());
    }

    void offersOnlyProvidersThisBuildHas() {
        Fixture fixture;
        fixture.repository->providers = {
            .google = true, .apple = true, .googleServerClientId = kGoogleClient};
        // The backend offers both providers, but without a client id this build cannot use Apple.
        // What is offered is the overlap of the two.
        fixture.options.apple.clientId.clear();
        SocialAuthService service(fixture.repository, fixture.options);
        const SocialProviders offered = await(service.providers());
        QVERIFY(offered.google);
        QVERIFY(!offered.apple);
    }

    // The buttons: a signed-in account without a password is offered one first, and either way the form's
    // bloc then checks the session; a session kept otherwise than asked is said in the red bar.
    void buttonsHandTheUserToTheForm_data() {
        QTest::addColumn<bool>("requiresPasswordSetup");
        QTest::addColumn<QString>("notice");
        QTest::newRow("new account") << true << QString();
        QTest::newRow("account with a password") << false << QString();
        QTest::newRow("kept for this run only") << false << "Signed in for this run only";
    }
    void buttonsHandTheUserToTheForm() {
        QFETCH(bool, requiresPasswordSetup);
        QFETCH(QString, notice);
        Fixture fixture;
        // The message bar is one instance for the whole process, so an earlier test may have left
        // it showing.
        MessageBar::instance().hide();
        // The fake's answer to oauthLogin. The user set on the next line is what the following
        // session check finds, and that is what makes the bloc authenticated.
        fixture.repository->socialAnswer = right(SocialSignIn{requiresPasswordSetup, testUser(), notice});
        fixture.repository->restoredUser = testUser();
        const auto bloc = std::make_shared<AuthBloc>(fixture.repository);
        RecordingNavigator navigator;
        SocialAuthViewModel buttons(std::make_shared<SocialAuthService>(fixture.repository, fixture.options),
                                    bloc, navigator.navigator());
        await(buttons.signIn("google"));
        QCOMPARE(navigator.visited(),
                 requiresPasswordSetup ? QStringList{"push /set-password"} : QStringList());
        // The order is part of the check: the session is looked up only after the sign-in has been
        // completed, whether or not a password page was pushed.
        QCOMPARE(fixture.repository->calls, QStringList({"oauthLogin google", "stored"}));
        QVERIFY(bloc->state().is(AuthState::Kind::Authenticated));
        QVERIFY(!buttons.busy());
        QCOMPARE(MessageBar::instance().isShown(), !notice.isEmpty());
        if (!notice.isEmpty())
            QCOMPARE(MessageBar::instance().text(), notice);
    }

    void aSecondPressWhileSigningInIsIgnored() {
        Fixture fixture;
        const auto bloc = std::make_shared<AuthBloc>(fixture.repository);
        RecordingNavigator navigator;
        SocialAuthViewModel buttons(std::make_shared<SocialAuthService>(fixture.repository, fixture.options),
                                    bloc, navigator.navigator());
        MessageBar::instance().hide();
        // A QCoro task runs as soon as it is called, up to its first suspension. The view model is
        // therefore already busy on the next line, although nothing has been awaited yet.
        QCoro::Task<> first = buttons.signIn("google");
        QVERIFY(buttons.busy() && buttons.waiting());
        // Both presses arrive while the first sign-in is suspended. The counts below show that
        // neither opened a browser nor reached the repository.
        buttons.signInWithApple();
        buttons.signInWithGoogle();
        await(std::move(first));
        QCOMPARE(fixture.browser.opens, 1);
        QCOMPARE(fixture.repository->calls.count("oauthLogin google"), 1);
        QVERIFY(!fixture.repository->calls.contains("oauthLogin apple"));
        // Quietly: the presses never reached the running sign-in.
        QVERIFY(!MessageBar::instance().isShown());
    }

    void aRefusedSignInShowsTheRedBar() {
        Fixture fixture;
        fixture.browser.tamperCallback = [](QUrl url) { return withQueryItem(url, "state", "1.forged"); };
        const auto bloc = std::make_shared<AuthBloc>(fixture.repository);
        RecordingNavigator navigator;
        SocialAuthViewModel buttons(std::make_shared<SocialAuthService>(fixture.repository, fixture.options),
                                    bloc, navigator.navigator());
        MessageBar::instance().hide();
        await(buttons.signIn("google"));
        QVERIFY(MessageBar::instance().isShown() && MessageBar::instance().isError());
        QVERIFY(MessageBar::instance().text().startsWith("Google sign-in failed: "));
        QVERIFY(navigator.visited().isEmpty());
        // A failed attempt has to clear the busy flag as well, or the buttons would ignore further
        // presses.
        QVERIFY(!buttons.busy());
    }

    void listenerAnswersOnceAndCloses() {
        LoopbackRedirectListener listener("<p>done</p>");
        QVERIFY(listener.listen());
        QSignalSpy finished(&listener, &LoopbackRedirectListener::finished);
        QNetworkAccessManager manager;
        // Waiting on the spy runs the event loop, which the listener in this same thread needs in
        // order to answer. The reply can still be read in the return statement, because
        // deleteLater() takes effect only when control returns to the loop.
        const auto fetch = [&manager](const QString& url) {
            QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(url)));
            QSignalSpy done(reply, &QNetworkReply::finished);
            done.wait(10000);
            reply->deleteLater();
            return std::pair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                             reply->error());
        };
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(listener.port());
        // Browsers ask for such extras on their own. The request gets a 404 and must not use up
        // the single answer the listener gives.
        QCOMPARE(fetch(base + "/favicon.ico").first, 404);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(fetch(base + "/callback?code=c1&state=s1").first, 200);
        QCOMPARE(finished.count(), 1);
        // The signal carries an optional query, so the test checks that it holds one before
        // reading the code.
        const auto answer = finished.at(0).at(0).value<std::optional<QUrlQuery>>();
        QVERIFY(answer);
        QCOMPARE(answer->queryItemValue("code"), QStringLiteral("c1"));
        // After the first callback the port is closed, so a second one is refused at the
        // connection and gets no HTTP status. The count stays at 1, which means c2 was never
        // handed on.
        QCOMPARE(fetch(base + "/callback?code=c2&state=s1").second, QNetworkReply::ConnectionRefusedError);
        QCOMPARE(finished.count(), 1);
    }
};

// Supplies a main with a QCoreApplication: the tests get an event loop but need no display.
QTEST_GUILESS_MAIN(SocialAuthServiceTest)
#include "SocialAuthServiceTest.moc"
