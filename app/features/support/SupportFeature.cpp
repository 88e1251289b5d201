#include "features/support/SupportFeature.h"

#include "core/di/ServiceRegistry.h"
#include "core/network/ApiClient.h"
#include "features/support/infrastructure/SupportChatService.h"

namespace kestrow {

void registerSupport(ServiceRegistry& registry) {
    registry.registerLazySingleton<SupportChatService>(
        [&registry] { return std::make_shared<SupportChatService>(registry.get<ApiClient>()); });
}

} // namespace kestrow
