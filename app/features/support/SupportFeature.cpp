#include "features/support/SupportFeature.h"

#include "core/di/ServiceRegistry.h"
#include "core/network/ApiClient.h"
#include "core/router/Navigator.h"
#include "core/storage/PreferenceStore.h"
#include "features/support/application/UnseenTicketNews.h"
#include "features/support/infrastructure/SupportChatService.h"
#include "features/support/infrastructure/SupportTicketService.h"
#include "features/support/presentation/HelpViewModel.h"

namespace kestrow {

namespace {

QUrl page(const char* file) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Kestrow/Support/presentation/") + QLatin1String(file));
}

} // namespace

void registerSupport(ServiceRegistry& registry) {
    registry.registerLazySingleton<SupportChatService>(
        [&registry] { return std::make_shared<SupportChatService>(registry.get<ApiClient>()); });
    registry.registerLazySingleton<SupportTicketService>(
        [&registry] { return std::make_shared<SupportTicketService>(registry.get<ApiClient>()); });
    registry.registerLazySingleton<SupportNews>([&registry] {
        return std::make_shared<UnseenTicketNews>(registry.get<SupportTicketService>(),
                                                  PreferenceStore::instance());
    });
}

QList<RouteDefinition> supportRoutes(ServiceRegistry& registry) {
    return {
        {"/help", page("HelpPage.qml"),
         [&registry](RouteEntry&) -> QObject* {
             return new HelpViewModel(registry.get<SupportTicketService>(), PreferenceStore::instance(),
                                      routerNavigator(registry));
         }},
    };
}

} // namespace kestrow
