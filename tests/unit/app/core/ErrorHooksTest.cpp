// The two start-up error hooks hand every uncaught error to the crash reporter, tagged by its source.
#include "core/diagnostics/ErrorHooks.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <stdexcept>

using kestrow::ErrorHooks;

namespace {

struct Report {
    QString error;
    QString source;
};

// An exception leaving a coroutine body is stored in its task instead of reaching the caller, so
// it shows up only if whoever runs the task looks for it.
QCoro::Task<> failsLater() {
    co_await QCoro::Task<>([]() -> QCoro::Task<> { co_return; }());
    throw std::runtime_error("heartbeat parse failed");
}

} // namespace

class ErrorHooksTest : public QObject {
    Q_OBJECT
private slots:
    // Both hooks go in once for the whole class and feed the same list, so a report's source is
    // what tells them apart.
    void initTestCase() {
        const auto record = [this](const QString& error, const QString& source,
                                   const std::optional<QString>&) {
            reports_.append({error, source});
        };
        ErrorHooks::installFrameworkHook(&engine_, record);
        ErrorHooks::installPlatformHook(record);
    }
    // The hooks stay installed between tests; only the list is emptied, so each test counts from
    // zero.
    void init() { reports_.clear(); }

    void qmlErrorsReachTheReporter() {
        QQmlComponent component(&engine_);
        // The unknown function is looked up only when the handler runs, so the component compiles
        // and the error comes from create().
        component.setData("import QtQml\nQtObject { Component.onCompleted: missingFunction() }",
                          QUrl("test.qml"));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        std::unique_ptr<QObject> object(component.create());
        QTRY_COMPARE(reports_.size(), 1);
        QVERIFY(reports_[0].error.contains("missingFunction"));
        QCOMPARE(reports_[0].source, QStringLiteral("qt"));
    }

    void criticalMessagesReachTheReporter() {
        qCritical("scene graph lost its context");
        QTRY_COMPARE(reports_.size(), 1);
        QCOMPARE(reports_[0].error, QStringLiteral("scene graph lost its context"));
        QCOMPARE(reports_[0].source, QStringLiteral("qt"));

        // Had the warning been reported, it would sit at index 1, where the second critical
        // message is expected.
        qWarning("only a warning");
        qCritical("second");
        QTRY_COMPARE(reports_.size(), 2);
        QCOMPARE(reports_[1].error, QStringLiteral("second"));
    }

    void uncaughtCoroutineErrorsReachTheReporterAndLifeGoesOn() {
        // Nobody awaits this task, so launch() is the last place where its exception can be caught
        // and passed on.
        kestrow::launch(failsLater());
        QTRY_COMPARE(reports_.size(), 1);
        QCOMPARE(reports_[0].error, QStringLiteral("heartbeat parse failed"));
        QCOMPARE(reports_[0].source, QStringLiteral("platform"));
    }

private:
    QQmlEngine engine_;
    QList<Report> reports_;
};

QTEST_GUILESS_MAIN(ErrorHooksTest)
#include "ErrorHooksTest.moc"
