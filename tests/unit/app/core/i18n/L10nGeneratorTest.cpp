// The build step that turns the ARB files into the catalogue classes: it refuses an incomplete or broken
// language with a message naming the file and the key, and writes the classes from good input.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each key has a purpose: signIn has a description that must reach the generated header, andWord
// has spaces that must survive, and protected is a C++ keyword. It serves as the template whose
// keys the other languages must match.
const QByteArray kEnglish = R"({
  "@@locale": "en",
  "signIn": "Sign In",
  "@signIn": {"description": "Sign-in button"},
  "andWord": " and ",
  "protected": "Protected"
})";

// The same keys without any "@" entry: a translation needs no descriptions of its own.
const QByteArray kGerman = R"({
  "@@locale": "de",
  "signIn": "Anmelden",
  "andWord": " und ",
  "protected": "Geschützt"
})";

// The result of one generator process. exitCode is -1 when it did not end normally, and errors
// holds what it wrote to standard error.
struct Run {
    int exitCode;
    QString errors;
};

} // namespace

class L10nGeneratorTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and before each data row, so a file broken by one row is gone in the
    // next. Replacing the pointer also deletes the previous directory with its generated classes.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        write(QStringLiteral("en.arb"), kEnglish);
        write(QStringLiteral("de.arb"), kGerman);
    }

    // Each row replaces one whole file and leaves the other as init() wrote it. The message is
    // matched as a part of the error output, so the generator may print more around it.
    void aBrokenCatalogueFailsTheBuild_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing key") << "de.arb" << QByteArray(R"({"@@locale": "de", "signIn": "Anmelden",
                                                      "protected": "Geschützt"})")
                                     << "de.arb: misses the key \"andWord\"";
        QTest::newRow("extra key") << "de.arb"
                                   << QByteArray(
                                          R"({"@@locale": "de", "signIn": "Anmelden", "andWord": " und ",
                                                    "protected": "Geschützt", "signOut": "Abmelden"})")
                                   << "de.arb: has the key \"signOut\", which en.arb does not have";
        QTest::newRow("empty text") << "de.arb"
                                    << QByteArray(R"({"@@locale": "de", "signIn": "", "andWord": " und ",
                                                     "protected": "Geschützt"})")
                                    << "de.arb: has an empty text for \"signIn\"";
        // Two spaces are not an empty string, yet they are refused with the same message as one.
        QTest::newRow("blank text") << "de.arb"
                                    << QByteArray(R"({"@@locale": "de", "signIn": "Anmelden", "andWord": "  ",
                                                     "protected": "Geschützt"})")
                                    << "de.arb: has an empty text for \"andWord\"";
        QTest::newRow("number instead of text")
            << "de.arb"
            << QByteArray(R"({"@@locale": "de", "signIn": 1, "andWord": " und ", "protected": "Geschützt"})")
            << "de.arb: gives \"signIn\" a value that is not a text";
        // The trailing comma makes it invalid. Two keys are missing as well, but the row asks for
        // the syntax message, because keys cannot be compared before the file parses.
        QTest::newRow("bad JSON") << "de.arb" << QByteArray(R"({"@@locale": "de", "signIn": "Anmelden",})")
                                  << "de.arb: is not valid JSON";
        // Python's json module by default keeps the last of two equal keys without an error, so
        // "Anmelden" would silently give way to "Einloggen" if the generator did not look for this
        // itself.
        QTest::newRow("key given twice")
            << "de.arb" << QByteArray(R"({"@@locale": "de", "signIn": "Anmelden", "signIn": "Einloggen",
                             "andWord": " und ", "protected": "Geschützt"})")
            << "de.arb: the key \"signIn\" appears twice";
        QTest::newRow("locale of another file")
            << "de.arb"
            << QByteArray(
                   R"({"@@locale": "fr", "signIn": "Anmelden", "andWord": " und ", "protected": "Geschützt"})")
            << "de.arb: says \"@@locale\": \"fr\" but its file name says \"de\"";
        // The closing brace is missing, so the template itself cannot be read, while de.arb is
        // still good.
        QTest::newRow("bad JSON in the template")
            << "en.arb" << QByteArray("{\"@@locale\": \"en\"") << "en.arb: is not valid JSON";
        // The catalogue class derives from QObject, where a getter called parent() would hide
        // QObject::parent().
        QTest::newRow("key QObject uses")
            << "en.arb" << QByteArray(R"({"@@locale": "en", "parent": "Parent"})")
            << "en.arb: has the key \"parent\", which QObject already uses";
    }
    void aBrokenCatalogueFailsTheBuild() {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        write(file, content);

        const Run run = generate();

        // A process that could not run reports -1 and passes this line too; the message check
        // below tells a real refusal from that.
        QVERIFY(run.exitCode != 0);
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
        // The directory is new for each row, so a header found here could only come from this run.
        // A refusal must leave no classes behind.
        QVERIFY(!QFile::exists(output(QStringLiteral("AppL10n.h"))));
    }

    void goodInputProducesTheClasses() {
        // Quotes, a backslash and what was once a trigraph must reach C++ as the same text.
        write(QStringLiteral("de.arb"), "{\"@@locale\": \"de\", \"signIn\": \"\\\"Anmelden\\\" \\\\ ?\?!\", "
                                        "\"andWord\": \" und \", \"protected\": \"Geschützt\"}");

        const Run run = generate();

        QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
        const QString base = read(QStringLiteral("AppL10n.h"));
        QVERIFY(base.contains(u"class AppL10n : public QObject"));
        // The documentation line joins the description from "@signIn" with the English text.
        QVERIFY(base.contains(u"/// Sign-in button. English: \"Sign In\""));
        QVERIFY(base.contains(u"Q_PROPERTY(QString signIn READ signIn CONSTANT)"));
        QVERIFY(base.contains(u"virtual QString signIn() const = 0;"));
        // A key that is a C++ keyword keeps its name for QML; only the getter differs.
        QVERIFY(base.contains(u"Q_PROPERTY(QString protected READ protectedText CONSTANT)"));
        QVERIFY(read(QStringLiteral("AppL10nDe.h")).contains(u"class AppL10nDe final : public AppL10n"));
        const QString german = read(QStringLiteral("AppL10nDe.cpp"));
        QVERIFY(german.contains(
            u"AppL10nDe::signIn() const { return QStringLiteral(\"\\\"Anmelden\\\" \\\\ ?\\?!\"); }"));
        QVERIFY(german.contains(u"AppL10nDe::andWord() const { return QStringLiteral(\" und \"); }"));
        // The language class overrides the renamed getter. The umlaut is written as it is, in
        // UTF-8, not as an escape.
        QVERIFY(
            german.contains(u"AppL10nDe::protectedText() const { return QStringLiteral(\"Geschützt\"); }"));
        QVERIFY(read(QStringLiteral("AppL10nEn.cpp")).contains(u"AppL10nEn::signIn()"));
    }

    // Touching an ARB file re-runs the generator; only a language whose texts changed is rewritten, so
    // only it is compiled again.
    void onlyChangedClassesAreRewritten() {
        QCOMPARE(generate().exitCode, 0);
        // Setting the files back a day makes a rewrite plain to see, however quickly the second
        // run follows the first.
        const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-1);
        for (const QString& name : QDir(output(QString())).entryList(QDir::Files))
            QVERIFY(setModified(output(name), past));

        // Only signIn differs from the first run, "Einloggen" instead of "Anmelden".
        write(QStringLiteral("de.arb"), R"({"@@locale": "de", "signIn": "Einloggen", "andWord": " und ",
                                            "protected": "Geschützt"})");
        QCOMPARE(generate().exitCode, 0);

        // The texts are in the .cpp file, so it alone changes. AppL10nDe.h holds declarations, and
        // the base header quotes just the English texts, so both keep their old time.
        QVERIFY(modified(QStringLiteral("AppL10nDe.cpp")) > past);
        QCOMPARE(modified(QStringLiteral("AppL10nDe.h")), past);
        QCOMPARE(modified(QStringLiteral("AppL10nEn.cpp")), past);
        QCOMPARE(modified(QStringLiteral("AppL10n.h")), past);
    }

private:
    // Writes an input file next to, not inside, the output directory. A failed QVERIFY here marks
    // the test as failed but returns from this helper only. The file is closed on return, so the
    // generator sees the full content.
    void write(const QString& name, const QByteArray& content) {
        QFile file(dir_->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // An empty name gives the output directory itself. No code here creates it, which leaves that
    // to the generator.
    QString output(const QString& name) const { return dir_->filePath(QStringLiteral("gen/") + name); }

    // A file that is missing reads as an empty string, so the contains() checks fail instead of
    // needing a check of their own.
    QString read(const QString& name) const {
        QFile file(output(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // A new QFileInfo for each call avoids a time cached before the second run.
    QDateTime modified(const QString& name) const {
        return QFileInfo(output(name)).fileTime(QFileDevice::FileModificationTime).toUTC();
    }

    // setFileTime() needs an open file. ReadWrite keeps the content, where WriteOnly alone would
    // empty the file.
    static bool setModified(const QString& path, const QDateTime& time) {
        QFile file(path);
        return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
    }

    // en.arb is passed twice: once as the template that defines the keys, and once among the
    // languages, so that English gets a class too.
    Run generate() const {
        QProcess process;
        process.start(qEnvironmentVariable("KESTROW_PYTHON"),
                      {qEnvironmentVariable("KESTROW_L10N_GENERATOR"), QStringLiteral("--template"),
                       dir_->filePath(QStringLiteral("en.arb")), QStringLiteral("--output"),
                       output(QString()), dir_->filePath(QStringLiteral("en.arb")),
                       dir_->filePath(QStringLiteral("de.arb"))});
        // Also false when the process could not be started, for example because KESTROW_PYTHON is
        // unset; errorString() then says why.
        if (!process.waitForFinished(60000))
            return {-1, QStringLiteral("the generator did not finish: ") + process.errorString()};
        // After a crash exitCode() means nothing, so -1 stands in for it and the run cannot pass
        // as a success.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardError())};
    }

    std::unique_ptr<QTemporaryDir> dir_;
};

QTEST_GUILESS_MAIN(L10nGeneratorTest)
#include "L10nGeneratorTest.moc"
