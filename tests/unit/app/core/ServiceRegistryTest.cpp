// The three kinds of registry entry and the errors of a misused registry.
#include "core/di/ServiceRegistry.h"

#include <QTest>

using kestrow::RegistryError;
using kestrow::ServiceRegistry;

namespace {

// Three separate types are needed because entries are looked up by type, one for each kind of
// entry.
struct Controller {
    int id;
};
struct Repository {
    int id;
};
struct Router {
    int id;
};

} // namespace

class ServiceRegistryTest : public QObject {
    Q_OBJECT
private slots:
    void entriesBehaveByKind() {
        ServiceRegistry registry;
        // Both builders share this counter, so it numbers the objects and also shows how often
        // anything was built.
        int built = 0;
        registry.registerFactory<Controller>(
            [&] { return std::make_shared<Controller>(Controller{++built}); });
        registry.registerLazySingleton<Repository>(
            [&] { return std::make_shared<Repository>(Repository{++built}); });
        auto router = std::make_shared<Router>(Router{99});
        registry.registerSingleton<Router>(router);
        // Registering must not run a builder.
        QCOMPARE(built, 0);

        const auto firstController = registry.get<Controller>();
        const auto secondController = registry.get<Controller>();
        // The pointers are compared, not the ids: a factory makes a new object on each get.
        QVERIFY(firstController != secondController);

        const auto repository = registry.get<Repository>();
        QCOMPARE(registry.get<Repository>(), repository);
        // Two controllers and one repository; the second get of the repository built nothing.
        QCOMPARE(built, 3);

        QCOMPARE(registry.get<Router>(), router);
    }

    void lazySingletonMayUseOtherEntries() {
        ServiceRegistry registry;
        registry.registerLazySingleton<Repository>(
            [] { return std::make_shared<Repository>(Repository{7}); });
        // The builder calls get while another get is still running, so the registry must allow
        // nested lookups.
        registry.registerFactory<Controller>(
            [&] { return std::make_shared<Controller>(Controller{registry.get<Repository>()->id}); });
        QCOMPARE(registry.get<Controller>()->id, 7);
    }

    // A type can be registered once, even when the second entry is of another kind, and asking for
    // an unregistered type throws instead of returning null.
    void misuseIsAnError() {
        ServiceRegistry registry;
        registry.registerFactory<Controller>([] { return std::make_shared<Controller>(); });
        QVERIFY_THROWS_EXCEPTION(RegistryError,
                                 registry.registerLazySingleton<Controller>([] { return nullptr; }));
        QVERIFY_THROWS_EXCEPTION(RegistryError, registry.get<Repository>());
    }
};

QTEST_GUILESS_MAIN(ServiceRegistryTest)
#include "ServiceRegistryTest.moc"
