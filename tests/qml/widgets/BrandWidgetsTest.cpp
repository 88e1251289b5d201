// The shared widgets of the frame, offscreen: the focus wrapper's keys and outline, the brand mark and the
// avatar with their fallbacks, and the brand animation. Fails on any QML warning.
#include "core/di/ServiceRegistry.h"
#include "core/storage/PreferenceStore.h"
#include "core/theme/AppTheme.h"
#include "core/theme/ThemeCubit.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Kestrow_CorePlugin)

using namespace kestrow;

namespace {

const QByteArray kTaps = R"(
import QtQuick
import Kestrow.Core

Column {
    property int taps: 0
    FocusableTap {
        objectName: "first"
        width: 120; height: 40
        radius: 8
        onClicked: parent.taps++
    }
    FocusableTap {
        objectName: "off"
        width: 120; height: 40
        enabled: false
    }
    FocusableTap {
        objectName: "second"
        width: 120; height: 40
        autofocus: true
    }
}
)";

// An icon that leaves the scene and comes back, as the content of a popup does each time it closes and
// opens again.
const QByteArray kComingAndGoing = R"(
import QtQuick
import Kestrow.Core

Item {
    id: root
    property bool inside: true
    AppIcon {
        objectName: "icon"
        parent: root.inside ? root : null
        name: "lock"
        size: 24
    }
}
)";

} // namespace

class BrandWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        preferences_ = std::make_unique<PreferenceStore>(dir_.filePath("preferences.json"));
        cubit_ = std::make_unique<ThemeCubit>(*preferences_);
        theme_ = std::make_shared<AppTheme>(*cubit_, true, false);
        // QML's Theme is the registry's.
        serviceRegistry().registerSingleton<AppTheme>(theme_);
        // Every view of the test shares one engine, so QML makes each singleton once.
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath("qrc:/qt/qml");
        connect(engine_.get(), &QQmlEngine::warnings, this, [this](const QList<QQmlError>& errors) {
            for (const QQmlError& error : errors) {
                if (expected_.pattern().isEmpty() || !expected_.match(error.toString()).hasMatch())
                    qmlWarnings_ << error.toString();
            }
        });
    }

    void init() {
        expected_ = QRegularExpression();
        // QML's own warnings arrive through the engine; these are the ones printed with a QML location and
        // the application's own, which carry their component in brackets.
        QTest::failOnWarning(QRegularExpression(R"(qrc:|^\[\w+\])"));
        view_ = std::make_unique<QQuickView>(engine_.get(), nullptr);
        view_->resize(400, 400);
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    }

    void cleanup() {
        QVERIFY2(qmlWarnings_.isEmpty(), qPrintable(qmlWarnings_.join('\n')));
        root_.reset();
        view_.reset();
        cubit_->setTheme(ThemeCubit::Mode::System);
    }

    void anIconComesBackIntoTheScene() {
        QVERIFY(load(kComingAndGoing));
        for (int round = 0; round < 20; ++round) {
            root_->setProperty("inside", round % 2 == 1);
            QVERIFY(!view_->grabWindow().isNull());
        }
        QVERIFY(child("icon")->isVisible());
    }

    void theFocusWrapperAnswersTheKeyboard() {
        QVERIFY(load(kTaps));
        QQuickItem* first = child("first");
        QQuickItem* second = child("second");
        // autofocus: the last wrapper holds the focus from the start, without the keyboard's highlight.
        QVERIFY(second->hasActiveFocus());
        QVERIFY(!second->property("highlighted").toBool());

        first->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(first->property("highlighted").toBool());
        QQuickItem* outline = first->findChild<QQuickItem*>("focusOutline");
        QTRY_COMPARE(outline->property("border").value<QObject*>()->property("color").value<QColor>(),
                     theme_->accent());
        QCOMPARE(outline->property("radius").toReal(), 8.0);
        QCOMPARE(outline->property("border").value<QObject*>()->property("width").toReal(), 2.5);

        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
            QTest::keyClick(view_.get(), key);
        QCOMPARE(root_->property("taps").toInt(), 3);
        QTest::mouseClick(view_.get(), Qt::LeftButton, {}, first->mapToScene({60, 20}).toPoint());
        QCOMPARE(root_->property("taps").toInt(), 4);

        // Tab skips the disabled wrapper.
        QTest::keyClick(view_.get(), Qt::Key_Tab);
        QVERIFY(second->hasActiveFocus());
        QVERIFY(second->property("highlighted").toBool());
        QVERIFY(!child("off")->hasActiveFocus());
    }

    void theBrandMarkFallsBackToAShield_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("logo");
        QTest::newRow("logo") << "" << true;
        QTest::newRow("logo missing") << R"(source: "qrc:/nowhere/logo.svg")" << false;
    }
    void theBrandMarkFallsBackToAShield() {
        QFETCH(QString, source);
        QFETCH(bool, logo);
        if (!logo)
            expectWarning("Cannot open: qrc:/nowhere/logo.svg");
        QVERIFY(
            load("import QtQuick\nimport Kestrow.Core\nBrandLogo { size: 100; " + source.toUtf8() + " }"));
        QCOMPARE(root_->property("logoShown").toBool(), logo);
        QCOMPARE(child("brandLogoImage")->isVisible(), logo);
        QQuickItem* shield = child("brandShield");
        QCOMPARE(shield->isVisible(), !logo);
        QCOMPARE(shield->property("size").toReal(), 80.0);
    }

    void theAvatarShowsInitialsWithoutTheLogo() {
        expectWarning("Cannot open: qrc:/nowhere/logo.svg");
        QVERIFY(load(R"(
import QtQuick
import Kestrow.Core
ProfileAvatar { size: 52; initials: "AL"; avatarColor: "#7C3AED"; source: "qrc:/nowhere/logo.svg" }
)"));
        QQuickItem* initials = child("avatarInitials");
        QVERIFY(initials->isVisible());
        QCOMPARE(initials->childItems().first()->property("text").toString(), QString("AL"));
    }

    void theAnimationPlays() {
        QVERIFY(load("import QtQuick\nimport Kestrow.Core\nRectangle { width: 188; height: 188; color: "
                     "Theme.background; AnimatedKestrow { objectName: \"mark\" } }"));
        QQuickItem* mark = child("mark");
        QCOMPARE(mark->width(), 188.0);
        QQuickItem* player = nullptr;
        QTRY_VERIFY((player = child("kestrowAnimation")));
        QTRY_COMPARE(player->property("status").toInt(), 2);
        QVERIFY(player->isVisible());
        QVERIFY(!child("animatedKestrowFallback")->isVisible());
        QVERIFY(!child("kestrowAnimationFallback")->isVisible());
        // The three seconds of the loop at 30 frames a second.
        QCOMPARE(player->property("endFrame").toInt(), 90);
        // Painted: the middle of the mark is no longer the background.
        QTRY_VERIFY(view_->grabWindow().pixelColor(94, 94) != theme_->background());
        const QString artifacts = qEnvironmentVariable("KESTROW_TEST_ARTIFACTS");
        if (!artifacts.isEmpty() && QDir().mkpath(artifacts))
            QVERIFY(view_->grabWindow().copy(0, 0, 188, 188).save(artifacts + "/brand-animation.png"));
    }

private:
    // The missing logo is the point of a test: its warning is expected once, and only it.
    void expectWarning(const QString& pattern) {
        expected_ = QRegularExpression(QRegularExpression::escape(pattern));
        QTest::ignoreMessage(QtWarningMsg, expected_);
    }

    bool load(const QByteArray& qml) {
        QQmlComponent component(view_->engine());
        component.setData(qml, QUrl("qrc:/brand-widgets-test/Scene.qml"));
        root_.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!root_) {
            qmlWarnings_ << component.errorString();
            return false;
        }
        root_->setParentItem(view_->contentItem());
        return true;
    }

    QQuickItem* child(const QString& name) { return root_->findChild<QQuickItem*>(name); }

    QTemporaryDir dir_;
    std::unique_ptr<PreferenceStore> preferences_;
    std::unique_ptr<ThemeCubit> cubit_;
    std::shared_ptr<AppTheme> theme_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickView> view_;
    std::unique_ptr<QQuickItem> root_;
    QStringList qmlWarnings_;
    QRegularExpression expected_;
};

QTEST_MAIN(BrandWidgetsTest)
#include "BrandWidgetsTest.moc"
