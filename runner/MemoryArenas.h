// How many heaps glibc's allocator keeps. By default a thread that allocates while another holds the heap
// gets a heap of its own, up to eight per processor, and a heap keeps much of what its threads freed. The
// client's threads come and go (Qt's pooled painting thread when the window rests, among others), and with
// the default the client grew by about a tenth of a megabyte at every reconnect, for good; with one heap it
// stays flat. Its few threads seldom allocate at the same moment, so one heap costs them nothing to share.
#pragma once

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace kestrow::runner {

// Before any thread starts, so that none has taken a heap of its own yet.
inline void useOneMemoryArena() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
#endif
}

} // namespace kestrow::runner
