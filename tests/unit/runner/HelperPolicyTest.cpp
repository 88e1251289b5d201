// The polkit actions a package installs: valid for polkit, and the installer's action names the very file
// the host runs as root, so pkexec shows that action's message and asks for an administrator.
#include "platform/linux/LinuxPrivilegedHelper.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QXmlStreamReader>
#include <optional>

using namespace kestrow::runner;

namespace {

// Checks one polkit policy file in two independent ways. xmllint validates it against the DTD
// polkit installs, and readAction streams through it to collect a single action, whose defaults
// and path annotation are then compared with what LinuxPrivilegedHelper computes. The path comes
// from the KESTROW_POLICY_FILE macro, which the build must define as a string literal.
const QString kPolicy = QStringLiteral(KESTROW_POLICY_FILE);
const QString kPolkitDtd = QStringLiteral("/usr/share/polkit-1/policyconfig-1.dtd");

struct Action {
    QMap<QString, QString> defaults;
    QMap<QString, QString> annotations;
};

// The action's defaults and annotations; nullopt when the file is not well-formed or has no such action.
std::optional<Action> readAction(const QString& id) {
    QFile file(kPolicy);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QXmlStreamReader xml(&file);
    std::optional<Action> found;
    bool inAction = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"action")
            inAction = false;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"action") {
            inAction = xml.attributes().value("id") == id;
            // Starting afresh here means that a second action with the same id would replace the
            // first, not merge with it.
            if (inAction)
                found.emplace();
        } else if (inAction && xml.name().startsWith(u"allow_")) {
            const QString name = xml.name().toString();
            // Reads on to the matching end tag, so the loop resumes after the element; a nested
            // child element would raise a parse error.
            found->defaults[name] = xml.readElementText();
        } else if (inAction && xml.name() == u"annotate") {
            const QString key = xml.attributes().value("key").toString();
            found->annotations[key] = xml.readElementText();
        }
    }
    // A parse error also ends the loop, so an action collected before the broken spot is discarded
    // here.
    return xml.hasError() ? std::nullopt : found;
}

} // namespace

class HelperPolicyTest : public QObject {
    Q_OBJECT
private slots:
    void validForPolkit() {
        const QString xmllint = QStandardPaths::findExecutable("xmllint");
        if (xmllint.isEmpty() || !QFile::exists(kPolkitDtd))
            QSKIP("needs xmllint and polkit's DTD");
        QProcess check;
        check.start(xmllint, {"--noout", "--nonet", "--dtdvalid", kPolkitDtd, kPolicy});
        QVERIFY(check.waitForFinished());
        // The exit code means something only after a normal exit, so a crash of xmllint is ruled
        // out first.
        QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0,
                 check.readAllStandardError().constData());
    }

    void installerActionNamesTheInstalledInstaller() {
        qunsetenv("KESTROW_ENGINES_DIR");
        const std::optional<Action> action = readAction("dev.kestrow.vpn.install-helper");
        QVERIFY(action);
        QCOMPARE(action->annotations.value("org.freedesktop.policykit.exec.path"),
                 LinuxPrivilegedHelper::installerPath(LinuxPrivilegedHelper::defaultEnginesDir()));
        // QMap returns its keys sorted, so the order in the file does not matter, but a missing or
        // additional allow_ element fails.
        QCOMPARE(action->defaults.keys(), QStringList({"allow_active", "allow_any", "allow_inactive"}));
        // Both accepted answers ask for an administrator; "yes" or "auth_self" would fail for
        // whichever kind of session it was set.
        for (const QString& answer : action->defaults)
            QVERIFY2(answer == "auth_admin" || answer == "auth_admin_keep", qPrintable(answer));
    }
};

QTEST_GUILESS_MAIN(HelperPolicyTest)
#include "HelperPolicyTest.moc"
