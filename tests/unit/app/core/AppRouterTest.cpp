/*
 * Drives AppRouter with a plain route table and a session check that each test supplies as a
 * coroutine. Awaiting navigate() lets a test check location, depth and signals once that
 * navigation has settled. The tests about overlapping navigations or page results instead start
 * one without awaiting it, through go() or a launched pushForResult(), and poll for the outcome.
 * Where lifetimes matter, counting view models go into the table before the router is built, which
 * tells a closed model from a destroyed one.
 */
#include "core/router/AppRouter.h"

#include "Await.h"
#include "core/diagnostics/ErrorHooks.h"
#include "core/router/PageViewModel.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <qcorotimer.h>

using namespace kestrow;
using namespace kestrow::testing;

namespace {

const QStringList kPaths{
    "/",        "/onboarding", "/login",    "/register",         "/forgot-password", "/verify-email",
    "/consent", "/home",       "/settings", "/settings/devices", "/support"};

// Keeps a count of its living instances in a variable of the test. That variable must outlive the
// router, so the tests declare it first: locals are destroyed in reverse order.
class CountingViewModel : public PageViewModel {
public:
    explicit CountingViewModel(int& alive)
        : alive_(alive) {
        ++alive_;
    }
    ~CountingViewModel() override { --alive_; }

private:
    int& alive_;
};

} // namespace

class AppRouterTest : public QObject {
    Q_OBJECT

private slots:
    void guard_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("landed");
        QTest::newRow("signed out, home") << false << "/home"
                                          << "/login";
        // Reachable without a session, like the splash row below, so the guard leaves the location
        // as asked.
        QTest::newRow("signed out, verify-email") << false << "/verify-email"
                                                  << "/verify-email";
        QTest::newRow("signed out, splash") << false << "/"
                                            << "/";
        // A query does not get a guarded page past the check, and the landing location is the bare
        // login path, without the query asked for.
        QTest::newRow("signed out, support with c") << false << "/support?c=abc"
                                                    << "/login";
        QTest::newRow("signed in, settings") << true << "/settings"
                                             << "/settings";
        QTest::newRow("signed in, consent") << true << "/consent"
                                            << "/consent";
        // location() includes the query, while path() leaves it out.
        QTest::newRow("signed in, support with c") << true << "/support?c=abc"
                                                   << "/support?c=abc";
    }
    void guard() {
        QFETCH(bool, signedIn);
        QFETCH(QString, target);
        QFETCH(QString, landed);
        AppRouter router(sessionCheck(signedIn), routes());
        await(router.navigate(AppRouter::Mode::Go, target, {}));
        QCOMPARE(router.location(), landed);
        // The expected page is built from the path alone: "/support?c=abc" must show the page made
        // for "/support".
        QCOMPARE(router.current()->page(), pageFor(router.current()->path()));
    }

    void theQueryIsKeptForThePage() {
        AppRouter router(sessionCheck(true), routes());
        // The escape is "%20" followed by the text "42", so the decoded value is "conv 42".
        await(router.navigate(AppRouter::Mode::Push, "/support?c=conv%2042", {}));
        QCOMPARE(router.current()->path(), QString("/support"));
        QCOMPARE(router.current()->queryValue("c"), QString("conv 42"));
    }

    void unknownLocationShowsTheNotFoundPage() {
        AppRouter router(sessionCheck(true), routes());
        await(router.navigate(AppRouter::Mode::Go, "/nowhere", {}));
        QCOMPARE(router.current()->page(), AppRouter::kNotFoundPage);
        // The failed navigation still yields an entry, and its error names the location that was
        // asked for.
        QVERIFY(router.current()->error().contains("/nowhere"));
    }

    void stackAndControllerLifetimes() {
        int alive = 0;
        QList<RouteDefinition> table = routes();
        // Every route gets a counting model, so alive equals the number of entries whose models
        // still exist.
        for (RouteDefinition& route : table)
            route.viewModel = [&alive](RouteEntry&) { return new CountingViewModel(alive); };
        AppRouter router(sessionCheck(true), table);
        QSignalSpy replaced(&router, &AppRouter::replaced);
        QSignalSpy pushed(&router, &AppRouter::pushed);
        QSignalSpy popped(&router, &AppRouter::popped);

        await(router.navigate(AppRouter::Mode::Go, "/home", {}));
        await(router.navigate(AppRouter::Mode::Push, "/settings", {}));
        // Kept beyond the entry's time on the stack: a popped entry stays valid until release() is
        // called for it, which the checks below rely on.
        auto* settings = router.current();
        auto* settingsModel = qobject_cast<PageViewModel*>(settings->viewModel());
        await(router.navigate(AppRouter::Mode::Push, "/verify-email", QString("a@b.c")));
        QCOMPARE(router.depth(), 3);
        QCOMPARE(router.current()->extra().toString(), QString("a@b.c"));
        // One model each for /home, /settings and /verify-email: a push keeps the models of the
        // pages beneath it.
        QCOMPARE(alive, 3);
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(pushed.size(), 2);

        router.pop();
        router.pop();
        QCOMPARE(router.location(), QString("/home"));
        // One signal per pop, so the view hears of each page that leaves.
        QCOMPARE(popped.size(), 2);
        // Left the stack: stopped at once, gone once the view lets the page go.
        QVERIFY(settingsModel->isClosed());
        QCOMPARE(alive, 3);
        router.release(settings);
        // Only the released /settings entry is gone. The popped /verify-email still waits for its
        // own release, and with /home that leaves two.
        QCOMPARE(alive, 2);

        // The last page stays.
        router.pop();
        QCOMPARE(router.depth(), 1);
        // The refused pop must not be announced either, or a view following the signals would drop
        // a page the router still holds.
        QCOMPARE(popped.size(), 2);

        // A go replaces the whole stack.
        await(router.navigate(AppRouter::Mode::Push, "/settings", {}));
        await(router.navigate(AppRouter::Mode::Go, "/login", {}));
        QCOMPARE(router.depth(), 1);
        QCOMPARE(router.location(), QString("/login"));
    }

    void theNavigationAskedForLastWins() {
        // The first guard answers after the second navigation was asked for.
        bool slow = true;
        bool slowAnswered = false;
        AppRouter router(
            [&slow, &slowAnswered]() -> QCoro::Task<bool> {
                // exchange hands out true once and leaves false behind, so only the first session
                // check waits 50 ms; the second navigation's check answers at once.
                if (std::exchange(slow, false)) {
                    QTimer timer;
                    timer.start(50);
                    co_await timer;
                    slowAnswered = true;
                }
                co_return true;
            },
            routes());
        QSignalSpy replaced(&router, &AppRouter::replaced);
        // Not awaited, so this navigation is still held up in its guard when the next one starts
        // and finishes.
        router.go("/settings");
        await(router.navigate(AppRouter::Mode::Go, "/home", {}));
        // The dropped navigation resumes in the same turn as its guard's answer.
        QTRY_VERIFY(slowAnswered);
        QCOMPARE(router.location(), QString("/home"));
        // One signal, from /home; the late answer for /settings must not produce a second.
        QCOMPARE(replaced.size(), 1);
    }

    // The rows keep false apart from no result: a null QVariant is what the waiter gets when the
    // page is popped without a value or swept away by a go.
    void aPushedPageHandsItsResultToWhoeverPushedIt_data() {
        QTest::addColumn<QString>("leave");
        QTest::addColumn<QVariant>("result");
        QTest::newRow("popped with true") << "pop" << QVariant(true);
        QTest::newRow("popped with false") << "pop" << QVariant(false);
        QTest::newRow("popped with nothing") << "pop" << QVariant();
        QTest::newRow("replaced by a go") << "go" << QVariant();
    }
    void aPushedPageHandsItsResultToWhoeverPushedIt() {
        QFETCH(QString, leave);
        QFETCH(QVariant, result);
        AppRouter router(sessionCheck(true), routes());
        await(router.navigate(AppRouter::Mode::Go, "/home", {}));
        // An empty optional means the waiter has not been resumed; one holding a null QVariant
        // means it was resumed with no result.
        std::optional<QVariant> answer;
        // The coroutine reaches its captures through the lambda object, so the lambda is a named
        // local, and the test waits for the answer before leaving the scope.
        auto waiter = [&]() -> QCoro::Task<> { answer = co_await router.pushForResult("/settings", {}); };
        launch(waiter());
        // The page has to be on the stack before it is popped; with /home alone there, a pop would
        // do nothing.
        QTRY_COMPARE(router.location(), QString("/settings"));
        QVERIFY(!answer);
        if (leave == "pop")
            router.pop(result);
        else
            await(router.navigate(AppRouter::Mode::Go, "/login", {}));
        QTRY_VERIFY(answer);
        QCOMPARE(*answer, result);
    }

    void aPageOnTopOfThePushedOneDoesNotEndTheWait() {
        AppRouter router(sessionCheck(true), routes());
        await(router.navigate(AppRouter::Mode::Go, "/home", {}));
        std::optional<QVariant> answer;
        auto waiter = [&]() -> QCoro::Task<> { answer = co_await router.pushForResult("/settings", {}); };
        launch(waiter());
        QTRY_COMPARE(router.location(), QString("/settings"));
        await(router.navigate(AppRouter::Mode::Push, "/support", {}));
        // This result belongs to /support, which was pushed with navigate(), so it must not reach
        // the waiter for /settings.
        router.pop(QVariant("from support"));
        // Lets a waiter that was resumed by mistake run and set its answer before the check.
        QCoreApplication::processEvents();
        QVERIFY(!answer);
        router.pop(QVariant("from settings"));
        QTRY_COMPARE(answer, std::optional(QVariant("from settings")));
    }

    // The push waits 20 ms in its guard while the go to /home completes, so its page never
    // arrives. The waiter must still be resumed, with a null result, or it would hang for good.
    void anOvertakenPushAnswersNothing() {
        bool slow = true;
        AppRouter router(
            [&slow]() -> QCoro::Task<bool> {
                if (std::exchange(slow, false)) {
                    QTimer timer;
                    timer.start(20);
                    co_await timer;
                }
                co_return true;
            },
            routes());
        std::optional<QVariant> answer;
        auto waiter = [&]() -> QCoro::Task<> { answer = co_await router.pushForResult("/settings", {}); };
        launch(waiter());
        await(router.navigate(AppRouter::Mode::Go, "/home", {}));
        QTRY_VERIFY(answer);
        QCOMPARE(*answer, QVariant());
        QCOMPARE(router.location(), QString("/home"));
    }

    void additionsComeWithThePageAndCloseWithIt() {
        int alive = 0;
        QList<RouteDefinition> table = routes();
        QObject* seenPageModel = nullptr;
        for (RouteDefinition& route : table) {
            if (route.path != "/home")
                continue;
            route.viewModel = [&alive](RouteEntry&) { return new CountingViewModel(alive); };
            // The factory reads the entry's view model, so the comparison below shows that the
            // page's own model is made and set before its additions are built.
            route.additions.append({QUrl("qrc:/addition.qml"), [&alive, &seenPageModel](RouteEntry& entry) {
                                        seenPageModel = entry.viewModel();
                                        return new CountingViewModel(alive);
                                    }});
        }
        AppRouter router(sessionCheck(true), table);
        await(router.navigate(AppRouter::Mode::Go, "/home", {}));
        RouteEntry* home = router.current();
        QCOMPARE(seenPageModel, home->viewModel());
        // One model for the page and one for its addition.
        QCOMPARE(alive, 2);
        const QVariantList additions = home->additions();
        QCOMPARE(additions.size(), 1);
        // Each addition is exposed as a map with its source and viewModel, so the test unpacks it
        // by key.
        QCOMPARE(additions.first().toMap().value("source").toUrl(), QUrl("qrc:/addition.qml"));
        auto* addition =
            qobject_cast<PageViewModel*>(additions.first().toMap().value("viewModel").value<QObject*>());
        QVERIFY(addition);
        QVERIFY(router.current()->additionViewModels().contains(addition));

        await(router.navigate(AppRouter::Mode::Go, "/login", {}));
        // Closed as soon as the go takes /home off the stack, though still alive until the entry
        // is released.
        QVERIFY(addition->isClosed());
        router.release(home);
        // Releasing the entry destroys the page's model and the addition's together; /login has no
        // model in this table, so nothing else is counted.
        QCOMPARE(alive, 0);
        QVERIFY(router.current()->additions().isEmpty());
    }

private:
    static AppRouter::SessionCheck sessionCheck(bool signedIn) {
        return [signedIn]() -> QCoro::Task<bool> { co_return signedIn; };
    }
    // "/settings/devices" becomes qrc:/pages/settings/devices.qml. The tests only compare these
    // URLs and never load them.
    static QUrl pageFor(const QString& path) { return QUrl("qrc:/pages" + path + ".qml"); }
    static QList<RouteDefinition> routes() {
        // Built anew on each call, without models or additions, so a test can alter its copy
        // without touching another's.
        QList<RouteDefinition> table;
        for (const QString& path : kPaths)
            table.append({path, pageFor(path), {}});
        return table;
    }
};

QTEST_GUILESS_MAIN(AppRouterTest)
#include "AppRouterTest.moc"
