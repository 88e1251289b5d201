// An opt-in line on standard error at the first frame that shows the root view, for benchmarks that time
// the start-up from outside: with KESTROW_LOG_FIRST_FRAME set, the window prints
//   kestrow-vpn: first frame presented at <seconds since the epoch, to the microsecond>
// once. Frames swapped before App has set the root view show only the window's colour and do not count.
#pragma once

class QQuickView;

namespace kestrow::runner {

inline constexpr char kLogFirstFrameVariable[] = "KESTROW_LOG_FIRST_FRAME";

// Does nothing unless the variable is set in the environment.
void logFirstFrameWhenAsked(QQuickView& view);

} // namespace kestrow::runner
