// The single symbol libkestrow-app.so exports: Runner calls it once its window and channel pipe exist.
#include "channel/AppEntryPoint.h"

#include "core/diagnostics/ErrorHooks.h"
#include "startup/AppMain.h"

extern "C" Q_DECL_EXPORT void kestrow_app_main(kestrow::channel::BinaryMessenger* messenger,
                                               QQuickView* view) {
    static_assert(std::is_same_v<decltype(&kestrow_app_main), kestrow::channel::AppEntryPoint>);
    kestrow::launch(kestrow::appMain(*messenger, *view));
}
