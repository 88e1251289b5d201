// Faults of the keychain and of the preference file through the real client: each leaves a clear state the
// user is told about, and what the user had is kept. What the user saw is printed for the record.
#include "ClientSession.h"
#include "ClientSteps.h"
#include "StorageFaults.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTest>

using namespace kestrow::testing;
using json = nlohmann::ordered_json;

Q_DECLARE_METATYPE(kestrow::testing::KeyringFault)
Q_DECLARE_METATYPE(kestrow::testing::PreferenceFault)

namespace {

const QString
    kThisRunOnly("Signed in for this run only: the system keychain could not be used, so you will need "
                 "to sign in again next time.");
const QString
    kSavedSignInUnread("Your saved sign-in could not be read: the system keychain could not be used. It "
                       "was not removed; unlock the keychain and restart to use it, or sign in again.");

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool replaceFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

json rememberMeOf(const QString& preferences) {
    const QByteArray bytes = bytesOf(preferences);
    const json stored = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    return stored.is_object() ? stored.value("remember_me", json()) : json();
}

void expectDrawerEmail(AutomationClient& client) {
    openDrawer(client);
    if (QTest::currentTestFailed())
        return;
    const AutomationClient::Poll email = client.waitFor(
        "drawerEmail", "text",
        [](const json& text) { return text == DevServerProcess::kDemoEmail.toStdString(); }, kSettleLimit);
    QVERIFY2(email.satisfied, describe(email.lastAnswer));
}

// A session signed in with the demo account, remembered and with the terms accepted, stopped: its next
// start goes from the splash to the home screen.
std::unique_ptr<ClientSession> rememberedSession() {
    std::unique_ptr<ClientSession> session = signedInSession({});
    if (!session)
        return nullptr;
    session->stopClient();
    acceptTermsAtNextStart(*session);
    return QTest::currentTestFailed() ? nullptr : std::move(session);
}

} // namespace

class StorageFaultsE2ETest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (const std::optional<QString> reason = ClientSession::unavailableReason())
            QSKIP(qPrintable(*reason));
    }

    // A keychain that takes no session at sign-in: the user is signed in for this run and told so; the next
    // start asks for a sign-in again, with the e-mail address and the box as the user left them.
    void aKeychainFaultAtSignInKeepsTheSessionForThisRun_data() {
        QTest::addColumn<KeyringFault>("fault");
        QTest::addColumn<bool>("rememberMe");
        for (const bool remember : {true, false}) {
            const char* const box = remember ? "remember me" : "not remembered";
            QTest::addRow("locked, %s", box) << KeyringFault::Locked << remember;
            QTest::addRow("missing, %s", box) << KeyringFault::Missing << remember;
            QTest::addRow("refusing writes, %s", box) << KeyringFault::RefusingWrites << remember;
        }
    }
    void aKeychainFaultAtSignInKeepsTheSessionForThisRun() {
        QFETCH(KeyringFault, fault);
        QFETCH(bool, rememberMe);
        QString error;
        const std::unique_ptr<ClientSession> session = ClientSession::open({}, error);
        QVERIFY2(session, qPrintable(error));
        session->setClientLauncher(keyringFaultLauncher(fault, *session));
        reachSignIn(*session);
        if (QTest::currentTestFailed())
            return;
        AutomationClient& client = session->automation();
        if (!rememberMe)
            clickWhenShown(client, "loginRememberMe");
        submitSignIn(client, DevServerProcess::kDemoEmail, DevServerProcess::kDemoPassword);
        if (QTest::currentTestFailed())
            return;

        const std::optional<QString> told = shownFailure(client, kRouteLimit);
        qInfo("%s: the message bar says \"%s\"", QTest::currentDataTag(),
              qPrintable(told.value_or("<nothing>")));
        QCOMPARE(told.value_or(QString()), kThisRunOnly);
        QCOMPARE(route(client, "/home", "/login"), QStringList({"/home"}));
        expectDrawerEmail(client);
        if (QTest::currentTestFailed())
            return;

        session->stopClient();
        session->setClientLauncher({});
        start(*session);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(route(client, "/login"), QStringList({"/", "/login"}));
        QCOMPARE(textOf(client, "loginEmail"), rememberMe ? DevServerProcess::kDemoEmail : QString());
        QCOMPARE(isTrue(value(client, "loginRememberMe", "checked")), rememberMe);
    }

    // A remembered session the keychain cannot give back at start-up: the sign-in screen says why, offers
    // the e-mail address, and the next start with the keychain well goes straight home again. A keychain
    // that only refuses writes still gives the session back.
    void aKeychainFaultAtStartUpKeepsTheRememberedSession_data() {
        QTest::addColumn<KeyringFault>("fault");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("message");
        QTest::newRow("locked") << KeyringFault::Locked << "/login" << kSavedSignInUnread;
        QTest::newRow("missing") << KeyringFault::Missing << "/login" << kSavedSignInUnread;
        QTest::newRow("refusing writes") << KeyringFault::RefusingWrites << "/home" << QString();
    }
    void aKeychainFaultAtStartUpKeepsTheRememberedSession() {
        QFETCH(KeyringFault, fault);
        QFETCH(QString, location);
        QFETCH(QString, message);
        const std::unique_ptr<ClientSession> session = rememberedSession();
        if (!session)
            return;
        AutomationClient& client = session->automation();
        session->setClientLauncher(keyringFaultLauncher(fault, *session));
        start(*session);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(route(client, location), QStringList({"/", location}));
        if (message.isEmpty()) {
            expectDrawerEmail(client);
        } else {
            const std::optional<QString> told = shownFailure(client, kSettleLimit);
            qInfo("%s: the message bar says \"%s\"", QTest::currentDataTag(),
                  qPrintable(told.value_or("<nothing>")));
            QCOMPARE(told.value_or(QString()), message);
            QCOMPARE(textOf(client, "loginEmail"), DevServerProcess::kDemoEmail);
        }
        if (QTest::currentTestFailed())
            return;

        session->stopClient();
        session->setClientLauncher({});
        start(*session);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(route(client, "/home"), QStringList({"/", "/home"}));
    }

    // Signing out while the keychain takes no change still ends the session, for this run and the next.
    void aSignOutTheKeychainRefusesStillEndsTheSession() {
        const std::unique_ptr<ClientSession> session = rememberedSession();
        if (!session)
            return;
        AutomationClient& client = session->automation();
        session->setClientLauncher(keyringFaultLauncher(KeyringFault::RefusingWrites, *session));
        start(*session);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(route(client, "/home"), QStringList({"/", "/home"}));
        openDrawer(client);
        clickWhenShown(client, "drawerSignOut");
        QCOMPARE(route(client, "/login", "/home"), QStringList({"/login"}));
        // The sign-out runs on behind the sign-in screen; it is done once it has turned "remember me" off.
        QTRY_VERIFY_WITH_TIMEOUT(rememberMeOf(preferenceFile(*session)) == json(false),
                                 int(kSettleLimit.count()));

        session->stopClient();
        session->setClientLauncher({});
        start(*session);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(route(client, "/login"), QStringList({"/", "/login"}));
    }

    // A preference file that does not parse: it is kept aside byte for byte, the user reads so over the
    // first screen, and the session in the keychain is untouched (the terms, stored in the file, are asked
    // again).
    void anUnreadablePreferenceFileIsKeptAsideAndSaidSo_data() {
        QTest::addColumn<bool>("truncated");
        QTest::newRow("garbage") << false;
        QTest::newRow("truncated JSON") << true;
    }
    void anUnreadablePreferenceFileIsKeptAsideAndSaidSo() {
        QFETCH(bool, truncated);
        const std::unique_ptr<ClientSession> session = rememberedSession();
        if (!session)
            return;
        AutomationClient& client = session->automation();
        const QString file = preferenceFile(*session);
        const QByteArray whole = bytesOf(file);
        QVERIFY(whole.startsWith('{'));
        const QByteArray damaged = truncated ? whole.left(whole.size() / 2)
                                             : QByteArray("\x7f"
                                                          "ELF\x02\x01 not JSON");
        QVERIFY(replaceFile(file, damaged));
        start(*session);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(route(client, "/consent"), QStringList({"/", "/consent"}));
        const std::optional<QString> told = shownFailure(client, kSettleLimit);
        qInfo("%s: the message bar says \"%s\"", QTest::currentDataTag(),
              qPrintable(told.value_or("<nothing>")));
        QCOMPARE(
            told.value_or(QString()),
            QString("The settings file could not be read, so the default settings are in use. The damaged "
                    "file was kept as %1.corrupt.")
                .arg(file));
        QCOMPARE(bytesOf(file + ".corrupt"), damaged);
    }

    // A setting the preference file cannot take: the user reads where it could not be saved, the switch
    // keeps the stored value, and the file stays whole, with no half-written file beside it.
    void aSettingThatCannotBeSavedIsSaidSoAndTheFileStaysWhole_data() {
        QTest::addColumn<PreferenceFault>("fault");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("read-only folder")
            << PreferenceFault::ReadOnlyFolder << QStringList{"preferences.json"};
        QTest::newRow("read-only file") << PreferenceFault::ReadOnlyFile << QStringList{"preferences.json"};
        QTest::newRow("disk full") << PreferenceFault::DiskFull << QStringList{"filler", "preferences.json"};
    }
    void aSettingThatCannotBeSavedIsSaidSoAndTheFileStaysWhole() {
        QFETCH(PreferenceFault, fault);
        QFETCH(QStringList, files);
        const std::unique_ptr<ClientSession> session = rememberedSession();
        if (!session)
            return;
        AutomationClient& client = session->automation();
        const QByteArray before = bytesOf(preferenceFile(*session));
        session->setClientLauncher(preferenceFaultLauncher(fault, *session));
        start(*session);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(route(client, "/home"), QStringList({"/", "/home"}));
        openSettings(client);
        if (QTest::currentTestFailed())
            return;

        const bool notifications = isTrue(value(client, "settingsNotifications", "checked"));
        clickWhenShown(client, "settingsNotifications");
        const std::optional<QString> told = shownFailure(client, kSettleLimit);
        qInfo("%s: the message bar says \"%s\"", QTest::currentDataTag(),
              qPrintable(told.value_or("<nothing>")));
        const QString where = QString("Settings could not be saved to %1 (").arg(preferenceFile(*session));
        QVERIFY2(told && told->startsWith(where) && told->endsWith("). The settings saved before are kept."),
                 qPrintable(told.value_or("<nothing>")));
        QCOMPARE(isTrue(value(client, "settingsNotifications", "checked")), notifications);
        const QString seen = preferenceFileSeenByClient(*session);
        QCOMPARE(bytesOf(seen), before);
        QCOMPARE(QDir(QFileInfo(seen).path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
    }
};

QTEST_GUILESS_MAIN(StorageFaultsE2ETest)
#include "StorageFaultsE2ETest.moc"
