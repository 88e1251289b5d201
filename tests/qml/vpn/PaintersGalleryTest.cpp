// The home screen's painted parts, drawn offscreen in the dark and the light theme for people to look at
// (test-artifacts/home-painters-*.png): every part shows up, in its place, without a QML warning.
#include "core/di/ServiceRegistry.h"
#include "core/storage/PreferenceStore.h"
#include "core/theme/AppTheme.h"
#include "core/theme/ThemeCubit.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Builds one QML gallery in each theme, grabs the window once and searches the picture for the
// expected colours inside the bounds of named items. The theme is registered in the service
// registry before the engine is made, and switching the cubit's mode before the gallery is created
// decides which colours it draws. The engine is shared by both rows and its warnings gather in
// qmlWarnings_, which is checked right after the grab. Pictures are written only if
// KESTROW_TEST_ARTIFACTS names a directory.
Q_IMPORT_QML_PLUGIN(Kestrow_CorePlugin)
Q_IMPORT_QML_PLUGIN(Kestrow_VpnPlugin)

using namespace kestrow;

namespace {

// Whether the picture inside this rectangle holds a colour close to this one.
bool shows(const QImage& image, const QRect& area, const QColor& color) {
    // Each channel may be off by up to 23, so a slightly blended pixel still counts: for 255, 184,
    // 0 a pixel of 240, 170, 10 is close enough. QRect's bottom and right belong to the rectangle,
    // hence the <=, and an empty rectangle gives false.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor seen = image.pixelColor(x, y);
            if (qAbs(seen.red() - color.red()) < 24 && qAbs(seen.green() - color.green()) < 24 &&
                qAbs(seen.blue() - color.blue()) < 24)
                return true;
        }
    }
    return false;
}

// Repeaters' items are the scene's children, not their QObject children.
QQuickItem* findItem(QQuickItem* item, const QString& name) {
    // Searches depth first, beginning with the item itself, and returns the first match, so names
    // must be unique within the gallery.
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

class PaintersGalleryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        preferences_ = std::make_unique<PreferenceStore>(dir_.filePath("preferences.json"));
        cubit_ = std::make_unique<ThemeCubit>(*preferences_);
        theme_ = std::make_shared<AppTheme>(*cubit_, true, false);
        serviceRegistry().registerSingleton<AppTheme>(theme_);
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath("qrc:/qt/qml");
        // Connected before any component is created, so warnings from loading the gallery are
        // caught too.
        connect(engine_.get(), &QQmlEngine::warnings, this, [this](const QList<QQmlError>& errors) {
            for (const QQmlError& error : errors)
                qmlWarnings_ << error.toString();
        });
    }

    void drawsEveryPart_data() {
        QTest::addColumn<ThemeCubit::Mode>("mode");
        QTest::newRow("dark") << ThemeCubit::Mode::Dark;
        QTest::newRow("light") << ThemeCubit::Mode::Light;
    }
    void drawsEveryPart() {
        QFETCH(ThemeCubit::Mode, mode);
        cubit_->setTheme(mode);
        QQuickView view(engine_.get(), nullptr);
        view.setColor(theme_->background());
        QQmlComponent component(engine_.get(), QUrl("qrc:/painters-test/PaintersGallery.qml"));
        // setParentItem() below sets only the visual parent, so this pointer keeps ownership. It
        // is declared after the view and therefore destroyed before it.
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(root, qPrintable(component.errorString()));
        view.resize(int(root->width()), int(root->height()));
        root->setParentItem(view.contentItem());
        view.show();
        // Without an exposed window there may be no rendered frame to grab.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage picture = view.grabWindow();
        QVERIFY2(qmlWarnings_.isEmpty(), qPrintable(qmlWarnings_.join('\n')));

        // Each dial in its state colour: the end point of a filled gauge, the hint of an empty one.
        const auto gaugeArea = [&](int index) {
            // The scene rectangle is used directly as a pixel rectangle in the picture, which
            // holds while the device pixel ratio is 1.
            QQuickItem* gauge = findItem(root.get(), "gauge" + QString::number(index));
            return gauge->mapRectToScene(gauge->boundingRect()).toRect();
        };
        QVERIFY(shows(picture, gaugeArea(0), QColor::fromRgba(0xFFFF2D55)));
        QVERIFY(shows(picture, gaugeArea(1), QColor::fromRgba(0xFFFFB800)));
        QVERIFY(shows(picture, gaugeArea(2), QColor::fromRgba(0xFF00FF87)));
        // The waves in the theme's colour.
        QQuickItem* wave = findItem(root.get(), "wave1");
        QVERIFY(shows(picture, wave->mapRectToScene(wave->boundingRect()).toRect(),
                      theme_->dark() ? QColor::fromRgba(0xFF00FF87) : QColor::fromRgba(0xFF047857)));

        const QString artifacts = qEnvironmentVariable("KESTROW_TEST_ARTIFACTS");
        if (!artifacts.isEmpty() && QDir().mkpath(artifacts)) {
            const QString name = theme_->dark() ? "dark" : "light";
            QVERIFY(picture.save(artifacts + "/home-painters-" + name + ".png"));
            // The third dial is also saved on its own, cut from the same picture.
            QVERIFY(picture.copy(gaugeArea(2)).save(artifacts + "/home-painters-dial-" + name + ".png"));
        }
    }

private:
    // Declared first, so the directory is removed only after the store whose file lies in it is
    // gone.
    QTemporaryDir dir_;
    std::unique_ptr<PreferenceStore> preferences_;
    std::unique_ptr<ThemeCubit> cubit_;
    std::shared_ptr<AppTheme> theme_;
    std::unique_ptr<QQmlEngine> engine_;
    // Never emptied between rows, so a warning from the dark row is still there for the light one.
    QStringList qmlWarnings_;
};

QTEST_MAIN(PaintersGalleryTest)
#include "PaintersGalleryTest.moc"
