// The automation interface against a small scene in an offscreen window, driven over its real socket by
// the client the end-to-end tests use.
#include "core/automation/AutomationServer.h"

#include "AutomationClient.h"
#include "core/automation/ItemFinder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kestrow;
using kestrow::testing::AutomationClient;
using json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// A test data column needs a type known to Qt's meta-type system, and readsPropertiesAsJson_data
// passes its expected values as json.
Q_DECLARE_METATYPE(json)

namespace {

QString describe(const json& answer) {
    return QString::fromStdString(answer.dump());
}

// An answer without "ok" counts as a refusal, so a test that expects success cannot pass on an
// incomplete answer.
bool ok(const json& answer) {
    return answer.value("ok", false);
}

// A socket file nobody listens on, as a client that died leaves it.
bool leaveStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    // Binding creates the socket file and closing the descriptor does not remove it, so the path
    // stays behind with no listener.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

} // namespace

// Every test gets a fresh scene, a server listening on the same socket path and a connected
// client. Requests go out as lines of JSON and come back as one JSON answer each. The tests then
// compare that answer, or look past the server at the scene's own properties to see whether a
// click or a text really arrived. Changes a test makes to the scene end with it, because cleanup
// destroys the view.
class AutomationServerTest : public QObject {
    Q_OBJECT
private slots:
    // The order matters: the scene must be loaded and on screen before the server is given its
    // window, and the server must listen before the client connects. A failed check here makes Qt
    // Test skip the test function itself.
    void init() {
        QVERIFY(folder_.isValid());
        view_ = std::make_unique<QQuickView>();
        view_->setSource(QUrl(QStringLiteral("qrc:/automation/AutomationScene.qml")));
        QCOMPARE(view_->status(), QQuickView::Ready);
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
        // The list makes the rows beyond what it shows in the background.
        QTRY_VERIFY(ItemFinder(*view_).find("row_3"));
        // This function stands in for the router. Its fixed "/login" is what the tests expect from
        // every location request to this server.
        server_ = std::make_unique<AutomationServer>(*view_, [] { return QStringLiteral("/login"); });
        // Listening returns nothing on success and the reason as text on failure, so an empty
        // optional is the good case.
        const std::optional<QString> refusal = server_->listen(socketPath());
        QVERIFY2(!refusal, qPrintable(refusal.value_or(QString())));
        QVERIFY(client_.connectTo(socketPath(), 5s));
    }

    // Takes things down in the reverse order of init, so the server is gone before the window it
    // was given. The client is a member that the next test connects again, hence the explicit
    // disconnect.
    void cleanup() {
        client_.disconnect();
        server_.reset();
        view_.reset();
    }

    void answersTheRoutersLocation() {
        const json answer = client_.location();
        // The whole answer is compared, so an extra field would fail. With ordered_json the order
        // of the fields counts as well: "ok" has to come first.
        QVERIFY2(answer == json({{"ok", true}, {"location", "/login"}}), qPrintable(describe(answer)));
    }

    void readsPropertiesAsJson_data() {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<json>("value");
        QTest::newRow("text") << "scene"
                              << "label" << json("hello");
        QTest::newRow("integer") << "scene"
                                 << "clicks" << json(0);
        QTest::newRow("real") << "scene"
                              << "ratio" << json(0.5);
        // JSON has no way to write a NaN, so it is expected as null, just like a real null below.
        QTest::newRow("not a number") << "scene"
                                      << "undefinedRatio" << json(nullptr);
        QTest::newRow("bool") << "scene"
                              << "flag" << json(true);
        QTest::newRow("null") << "scene"
                              << "nothing" << json(nullptr);
        QTest::newRow("list") << "scene"
                              << "numbers" << json::parse(R"([1, 2.5, "three", false])");
        // The keys are in alphabetical order here, and that matters: ordered_json compares objects
        // with their order, so the same pairs the other way round would not be equal.
        QTest::newRow("map") << "scene"
                             << "record" << json::parse(R"({"name": "Ada", "tags": ["a", "b"]})");
        QTest::newRow("url as text") << "scene"
                                     << "link" << json("https://example.invalid/path");
        QTest::newRow("colour as text") << "scene"
                                        << "tint" << json("#336699");
        // A dot in the name leads into a grouped property: first "font", then its "pixelSize".
        QTest::newRow("grouped") << "caption"
                                 << "font.pixelSize" << json(17);
        QTest::newRow("control") << "submit"
                                 << "text" << json("Submit");
        QTest::newRow("object name") << "page"
                                     << "objectName" << json("page");
    }

    void readsPropertiesAsJson() {
        QFETCH(QString, objectName);
        QFETCH(QString, name);
        QFETCH(json, value);
        const json answer = client_.property(objectName, name);
        QVERIFY2(ok(answer), qPrintable(describe(answer)));
        QVERIFY2(answer["value"] == value, qPrintable(describe(answer)));
    }

    // Each row holds a request exactly as it is sent, without its newline, and a piece of the
    // error expected for it. They are raw bytes because several of them could not be built as
    // proper requests.
    void refusesBadRequestsAndAnswersTheNext_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("error");
        QTest::newRow("not JSON") << QByteArray("{oops") << "malformed request";
        // Even an empty line gets an answer. A client that counts one answer per line would
        // otherwise fall out of step.
        QTest::newRow("empty line") << QByteArray() << "malformed request";
        QTest::newRow("not an object") << QByteArray("[1, 2]") << "not a JSON object";
        QTest::newRow("no command") << QByteArray(R"({"objectName": "submit"})") << "\"cmd\" must be a text";
        QTest::newRow("command not a text") << QByteArray(R"({"cmd": 7})") << "\"cmd\" must be a text";
        QTest::newRow("unknown command")
            << QByteArray(R"({"cmd": "explode"})") << "unknown command \"explode\"";
        QTest::newRow("unknown item")
            << QByteArray(R"({"cmd": "property", "objectName": "ghost", "name": "x"})")
            << "no object named \"ghost\"";
        QTest::newRow("unknown property")
            << QByteArray(R"({"cmd": "property", "objectName": "caption", "name": "nope"})")
            << "\"caption\" has no property \"nope\"";
        QTest::newRow("property without a name")
            << QByteArray(R"({"cmd": "property", "objectName": "caption"})") << "\"name\" must be a text";
        QTest::newRow("object name not a text")
            << QByteArray(R"({"cmd": "click", "objectName": ["submit"]})") << "\"objectName\" must be a text";
        QTest::newRow("click unknown item")
            << QByteArray(R"({"cmd": "click", "objectName": "ghost"})") << "no object named \"ghost\"";
        QTest::newRow("click disabled")
            << QByteArray(R"({"cmd": "click", "objectName": "locked"})") << "\"locked\" is not enabled";
        QTest::newRow("click hidden")
            << QByteArray(R"({"cmd": "click", "objectName": "hidden"})") << "\"hidden\" is not visible";
        // An item that lies wholly outside the window is refused with the same words as a hidden
        // one.
        QTest::newRow("click outside the window")
            << QByteArray(R"({"cmd": "click", "objectName": "outside"})") << "\"outside\" is not visible";
        // The popup is found by its name, so the error is not "no object named", but it is no
        // visual item that could be clicked.
        QTest::newRow("click what is no item")
            << QByteArray(R"({"cmd": "click", "objectName": "popup"})") << "\"popup\" is not an item";
        QTest::newRow("type into hidden")
            << QByteArray(R"({"cmd": "type", "objectName": "hidden", "text": "x"})")
            << "\"hidden\" is not visible";
        QTest::newRow("type without text")
            << QByteArray(R"({"cmd": "type", "objectName": "amount"})") << "\"text\" must be a text";
        QTest::newRow("visible of unknown item")
            << QByteArray(R"({"cmd": "visible", "objectName": "ghost"})") << "no object named \"ghost\"";
        QTest::newRow("relative screenshot path")
            << QByteArray(R"({"cmd": "screenshot", "path": "shot.png"})") << "must be absolute";
        QTest::newRow("unwritable screenshot path")
            << QByteArray(R"({"cmd": "screenshot", "path": "/nonexistent-folder/shot.png"})")
            << "cannot write";
    }

    void refusesBadRequestsAndAnswersTheNext() {
        QFETCH(QByteArray, line);
        QFETCH(QString, error);
        // The newline is added here for all rows, which turns the empty row into a bare line end.
        const json answer = client_.sendRaw(line + '\n');
        // The default is true on purpose: an answer that lacks "ok" must fail this check and not
        // pass for a refusal.
        QVERIFY2(answer.value("ok", true) == false, qPrintable(describe(answer)));
        QVERIFY2(QString::fromStdString(answer.value("error", "")).contains(error),
                 qPrintable(describe(answer)));
        QVERIFY2(ok(client_.location()), "the connection did not survive the bad request");
        // No refused request may have reached the submit button on the way.
        QCOMPARE(clicks(), 0);
    }

    // The count is read right after the answer, without waiting, so the server must have delivered
    // the click before it replies. The second click shows that the first left nothing pressed.
    void clickRunsTheButtonsHandler() {
        QVERIFY2(ok(client_.click("submit")), "click refused");
        QCOMPARE(clicks(), 1);
        QVERIFY(ok(client_.click("submit")));
        QCOMPARE(clicks(), 2);
    }

    // As a person scrolls to what they want to click: a row half or wholly scrolled out comes into view.
    void clickReachesARowOfAList_data() {
        QTest::addColumn<QString>("row");
        QTest::newRow("in view") << "row_1";
        QTest::newRow("centre scrolled out") << "row_2";
        QTest::newRow("clipped away") << "row_3";
    }
    void clickReachesARowOfAList() {
        QFETCH(QString, row);
        QVERIFY2(ok(client_.click(row)), "click refused");
        // The scene's record of the last row clicked must name this very row. A click sent to a
        // place before the list had scrolled could hit a neighbour or nothing.
        QCOMPARE(view_->rootObject()->property("lastRow").toString(), row);
    }

    void clickWaitsForThePagesToSettle() {
        QMetaObject::invokeMethod(view_->rootObject(), "startSlowPageChange");
        // The click is sent only once the stack reports that it is busy. Sent earlier, it could
        // find the pages still at rest and succeed.
        QTRY_VERIFY(sceneObject("appStack")->property("busy").toBool());
        const json answer = client_.click("submit");
        QVERIFY2(!ok(answer), qPrintable(describe(answer)));
        QVERIFY(answer["error"].get<std::string>().find("pages are changing") != std::string::npos);
        QCOMPARE(clicks(), 0);
    }

    void clickGoesWhereAPersonsWould() {
        // A modal popup takes the press outside it, as it would a person's: the button under it never
        // sees the click, and the popup closes.
        QObject* popup = sceneObject("popup");
        popup->setProperty("modal", true);
        QMetaObject::invokeMethod(popup, "open");
        // Opening may take a transition. Until it has ended, a click could meet a popup that is
        // only half there.
        QTRY_VERIFY_WITH_TIMEOUT(popup->property("opened").toBool(), 5000);
        // The answer is still ok: the server reports that the click was made, not that the named
        // button received it. The unchanged count and the closing popup show where it went.
        QVERIFY(ok(client_.click("submit")));
        QCOMPARE(clicks(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!popup->property("visible").toBool(), 5000);
    }

    // Typing "12ab3" sends the letters through the field's validator instead of setting its text,
    // so "123" remains. The field is also left with the focus, and "echo" shows that bindings on
    // the text have run.
    void typingFillsTheFieldThroughItsValidator() {
        const json answer = client_.type("amount", "12ab3");
        QVERIFY2(ok(answer), qPrintable(describe(answer)));
        // The validator turns the letters away; the binding on the field's text follows.
        QVERIFY(client_.property("amount", "text")["value"] == "123");
        QVERIFY(client_.property("amount", "acceptableInput")["value"] == true);
        QVERIFY(client_.property("amount", "activeFocus")["value"] == true);
        QVERIFY(client_.property("echo", "text")["value"] == "amount 123");
    }

    // As a person tabs to a field and types: without a name the text goes where the focus is, and only
    // into something that takes text.
    void typingWithoutANameGoesToTheFocusedField() {
        // The button is given the focus because it takes no text, which sets up the refusal. It is
        // also the starting point for the Tab below, which has to lead to "amount".
        qobject_cast<QQuickItem*>(sceneObject("submit"))->forceActiveFocus(Qt::OtherFocusReason);
        const json refused = client_.call({{"cmd", "type"}, {"text", "7"}});
        QVERIFY2(!ok(refused) && refused["error"] == "nothing focused takes text",
                 qPrintable(describe(refused)));

        QVERIFY(ok(client_.call({{"cmd", "key"}, {"sequence", "Tab"}})));
        QVERIFY(client_.call({{"cmd", "focus"}})["objectName"] == "amount");
        // Typing adds to what is there: "4" and then "2" give "42". With "replace" the old text
        // goes first, so "9" remains alone and not "429".
        QVERIFY(ok(client_.call({{"cmd", "type"}, {"text", "4"}})));
        QVERIFY(ok(client_.call({{"cmd", "type"}, {"text", "2"}})));
        QVERIFY(client_.property("amount", "text")["value"] == "42");
        QVERIFY(ok(client_.call({{"cmd", "type"}, {"text", "9"}, {"replace", true}})));
        QVERIFY(client_.property("amount", "text")["value"] == "9");
        // The "7" typed while the button had the focus must not have pressed it either.
        QCOMPARE(clicks(), 0);
    }

    // The page, the popup and the drawer each hold an object named "caption" with its own text.
    // The text that comes back tells which of them the server picked.
    void openOverlaysShadowThePage_data() {
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<QString>("shownText");
        QTest::newRow("all closed") << QString() << "page";
        QTest::newRow("popup open") << "popup"
                                    << "popup";
        QTest::newRow("drawer open") << "drawer"
                                     << "drawer";
    }

    // An open overlay must win over the page for the same name, and with all of them closed the
    // page's own caption is found.
    void openOverlaysShadowThePage() {
        QFETCH(QString, overlay);
        QFETCH(QString, shownText);
        if (!overlay.isEmpty()) {
            QObject* popup = sceneObject(overlay);
            QMetaObject::invokeMethod(popup, "open");
            QTRY_VERIFY_WITH_TIMEOUT(popup->property("opened").toBool(), 5000);
        }
        const json answer = client_.property("caption", "text");
        QVERIFY2(answer["value"] == shownText.toStdString(), qPrintable(describe(answer)));
        QVERIFY(client_.visible("caption")["value"] == true);
    }

    // Two objects share the name "twin". Taking simply the first match would return the hidden
    // one's text.
    void aShownObjectWinsOverAHiddenOneFoundFirst() {
        QVERIFY(client_.property("twin", "text")["value"] == "shown twin");
    }

    // Here too the name alone is not enough: the answer must be the text from the current page,
    // not from an object of the same name elsewhere in the scene.
    void theCurrentPageComesBeforeTheRestOfTheScene() {
        QVERIFY(client_.property("status", "text")["value"] == "page");
    }

    // Being shown depends on more than an item's own flag: a hidden parent, full transparency, the
    // window's edge and a clipping list all count.
    void tellsWhatIsShown_data() {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown") << "caption" << true;
        QTest::newRow("root item") << "scene" << true;
        QTest::newRow("not visible") << "hidden" << false;
        QTest::newRow("inside a hidden item") << "insideHidden" << false;
        QTest::newRow("fully transparent") << "transparent" << false;
        QTest::newRow("outside the window") << "outside" << false;
        QTest::newRow("row of a list") << "row_1" << true;
        // A part in view is enough to count as shown, while row_3 below is clipped away completely
        // and does not.
        QTest::newRow("row partly scrolled out of its list") << "row_2" << true;
        QTest::newRow("row clipped away by its list") << "row_3" << false;
        QTest::newRow("inside a closed popup") << "popupOnly" << false;
        QTest::newRow("closed popup") << "popup" << false;
    }

    void tellsWhatIsShown() {
        QFETCH(QString, objectName);
        QFETCH(bool, shown);
        const json answer = client_.visible(objectName);
        // The answer must be ok even when the value is false: "not shown" is a proper result, and
        // only a name that is not found is an error.
        QVERIFY2(ok(answer) && answer["value"] == shown, qPrintable(describe(answer)));
    }

    void screenshotIsAPngOfTheWindow() {
        const QString path = folder_.filePath("shot.png");
        const json answer = client_.screenshot(path);
        QVERIFY2(ok(answer), qPrintable(describe(answer)));
        QImageReader reader(path);
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage image = reader.read();
        // The view's size is in logical pixels and the picture's in device pixels. At a ratio of
        // 2, a window of 400 by 300 gives an image of 800 by 600.
        QCOMPARE(image.size(), view_->size() * view_->devicePixelRatio());
    }

    void collectGarbageFreesWhatScriptsNoLongerReach() {
        // The object has no parent, so newQObject hands it to the script engine. The returned
        // script value is dropped at once, which leaves nothing that refers to the object, and the
        // QPointer turns null when the collector deletes it.
        QPointer<QObject> unreached = new QObject;
        (void)view_->engine()->newQObject(unreached);
        const json answer = client_.collectGarbage();
        QVERIFY2(ok(answer), qPrintable(describe(answer)));
        // The deletion may be left to the event loop, so the test waits for it and does not check
        // just once.
        QTRY_VERIFY(unreached.isNull());
    }

    void answersEveryLineInOrderHoweverItArrives() {
        // Two requests in one block, the first ended by a newline and the second by a carriage
        // return and newline. Both endings must be accepted.
        const QByteArray two = R"({"cmd": "property", "objectName": "scene", "name": "label"})"
                               "\n"
                               R"({"cmd": "location"})"
                               "\r\n";
        // Half a line is no request: the first answer is the whole line's.
        client_.send(two.left(20));
        // The second send completes the first request and brings the whole second one with it. The
        // answers are then read one by one, in the order of the lines.
        QVERIFY(client_.sendRaw(two.mid(20)) == json({{"ok", true}, {"value", "hello"}}));
        QVERIFY(client_.nextAnswer() == json({{"ok", true}, {"location", "/login"}}));
    }

    // Both lines start with 2 << 20 bytes, which is 2097152 or 2 MiB. In the first row the newline
    // comes along. In the second it follows only after the refusal, so the server must refuse
    // without waiting for the end of the line.
    void answersAnOverlongLineOnceAndGoesOn_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("rest");
        QTest::newRow("arriving with its end") << QByteArray(2 << 20, 'x') + '\n' << QByteArray();
        QTest::newRow("ending later")
            << QByteArray(2 << 20, 'x') << QByteArray("the rest of the same line\n");
    }

    void answersAnOverlongLineOnceAndGoesOn() {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, rest);
        const json answer = client_.sendRaw(line);
        QVERIFY2(answer == json({{"ok", false}, {"error", "request line too long"}}),
                 qPrintable(describe(answer)));
        client_.send(rest);
        // The late remainder belongs to the line already refused and must be dropped up to its
        // newline. Were it taken for a new request, its error would arrive here in place of the
        // location.
        const json next = client_.location();
        QVERIFY2(next == json({{"ok", true}, {"location", "/login"}}), qPrintable(describe(next)));
    }

    void theSocketIsTheOwnersAlone() {
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(socketPath()).constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        QCOMPARE(info.st_uid, ::geteuid());
        // The mask 077 picks the permissions of group and others. A mode of 0600 gives 0 and
        // passes, while 0660 gives 060 and fails.
        QCOMPARE(info.st_mode & 077, 0u);
    }

    void refusesFoldersOthersControl_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("group may write") << "chmod 770"
                                         << "writable by others";
        QTest::newRow("anyone may write") << "chmod 707"
                                          << "writable by others";
        QTest::newRow("another owner") << "chown"
                                       << "not owned by this user";
        QTest::newRow("folder is a link") << "symlink"
                                          << "is not a folder";
        QTest::newRow("a file in the way") << "file"
                                           << "exists and is not a socket";
        QTest::newRow("no path") << "empty"
                                 << "needs a socket path";
    }

    // Starts from a folder that only its owner can use and spoils one thing per row, then checks
    // that listening is refused for that reason.
    void refusesFoldersOthersControl() {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        QTemporaryDir parent;
        QString folder = parent.filePath("sockets");
        QVERIFY(QDir().mkdir(folder));
        // The permissions are set outright, whatever the umask was, so that each row differs from
        // a good folder in a single point.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QString path = folder + "/automation.sock";
        if (setup == "chmod 770")
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0770), 0);
        if (setup == "chmod 707")
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0707), 0);
        if (setup == "chown") {
            if (::geteuid() != 0)
                QSKIP("needs root to give a folder to another user");
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        }
        if (setup == "symlink") {
            // The link leads to the good folder, so the refusal can only be due to the link
            // itself.
            QVERIFY(QFile::link(folder, parent.filePath("link")));
            path = parent.filePath("link") + "/automation.sock";
        }
        if (setup == "file") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        if (setup == "empty")
            path.clear();

        AutomationServer server(*view_, {});
        const std::optional<QString> refusal = server.listen(path);
        QVERIFY(refusal);
        QVERIFY2(refusal->contains(reason), qPrintable(*refusal));
        struct stat info {};
        // A refusal must leave no socket behind. Either nothing exists at the path, as in most
        // rows, or it is something else, such as the plain file that was in the way. The empty
        // path also passes, because lstat fails on it.
        QVERIFY(::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISSOCK(info.st_mode));
    }

    void replacesASocketLeftBehind() {
        QTemporaryDir folder;
        const QString path = folder.filePath("automation.sock");
        QVERIFY(leaveStaleSocket(path));
        // This server gets no function for the location. The request below still succeeds and
        // answers with an empty text.
        AutomationServer server(*view_, {});
        const std::optional<QString> refusal = server.listen(path);
        QVERIFY2(!refusal, qPrintable(refusal.value_or(QString())));
        AutomationClient another;
        QVERIFY(another.connectTo(path, 5s));
        QVERIFY(another.location() == json({{"ok", true}, {"location", ""}}));
    }

    // Three outcomes must stay apart: no flag gives nothing, a flag with a path gives the path,
    // and a flag at the end gives an empty text. Listening refuses that empty text with "needs a
    // socket path", so a forgotten path is not mistaken for a missing flag.
    void findsTheSocketPathInTheArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::optional<QString>>("path");
        QTest::newRow("absent") << QStringList{"kestrow-vpn"} << std::optional<QString>();
        QTest::newRow("given") << QStringList{"kestrow-vpn", "--automation", "/run/a.sock"}
                               << std::optional<QString>("/run/a.sock");
        QTest::newRow("flag without a path")
            << QStringList{"kestrow-vpn", "--automation"} << std::optional<QString>(QString());
    }

    void findsTheSocketPathInTheArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(std::optional<QString>, path);
        QCOMPARE(AutomationServer::socketPathIn(arguments), path);
    }

private:
    QString socketPath() const { return folder_.filePath("automation.sock"); }

    // Looks through the root item's descendants and returns the first with this name. A missing
    // name ends the whole run through qFatal, so callers can use the result without checking for
    // null.
    QObject* sceneObject(const QString& name) const {
        QObject* found = view_->rootObject()->findChild<QObject*>(name);
        if (!found)
            qFatal("no %s in the scene", qPrintable(name));
        return found;
    }

    // Read straight from the scene and not through the client, so the count does not depend on the
    // server under test.
    int clicks() const { return view_->rootObject()->property("clicks").toInt(); }

    // Lives as long as the test object, so all tests share this folder and its socket path. Each
    // server must therefore be able to listen where the one before it did.
    QTemporaryDir folder_;
    std::unique_ptr<QQuickView> view_;
    std::unique_ptr<AutomationServer> server_;
    AutomationClient client_;
};

// The scene needs a real window, so this test runs with a GUI application and not with the guiless
// main of the storage tests.
QTEST_MAIN(AutomationServerTest)
#include "AutomationServerTest.moc"
