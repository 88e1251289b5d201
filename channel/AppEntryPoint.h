// The one function Runner calls in libkestrow-app.so, with the App end of the channel pipe and the
// window whose QML engine App fills.
#pragma once

class QQuickView;

namespace kestrow::channel {

class BinaryMessenger;

inline constexpr const char* kAppEntryPointSymbol = "kestrow_app_main";
using AppEntryPoint = void (*)(BinaryMessenger* messenger, QQuickView* view);

} // namespace kestrow::channel
