/*
 * Declares the speed test's route, with a factory that puts the page's view model together from
 * the settings in AppConfig.
 */
#include "features/tools/ToolsFeature.h"

#include "core/config/AppConfig.h"
#include "core/router/Navigator.h"
#include "features/tools/infrastructure/SpeedTestClient.h"
#include "features/tools/presentation/SpeedTestViewModel.h"

namespace kestrow {

// The factory keeps a reference to the registry, which must therefore outlive the returned routes.
QList<RouteDefinition> toolsRoutes(ServiceRegistry& registry) {
    return {
        {"/speed-test", QUrl(QStringLiteral("qrc:/qt/qml/Kestrow/Tools/presentation/SpeedTestScreen.qml")),
         [&registry](RouteEntry&) -> QObject* {
             // Read when the factory runs, not when the routes are listed, so AppConfig must be
             // initialized by the time the page is made.
             const AppConfig& config = AppConfig::instance();
             // A client per visit: its connections end with the page.
             return new SpeedTestViewModel({.client = std::make_shared<SpeedTestClient>(
                                                config.speedTest.serviceUrl, config.certSha256Pins),
                                            .latencyHost = config.speedTest.latencyHost,
                                            .latencyPort = config.speedTest.latencyPort},
                                           routerNavigator(registry));
         }},
    };
}

} // namespace kestrow
