// How glibc's allocator keeps memory for the client, which runs connected for days. With its defaults the
// client grew by about a tenth of a megabyte at every reconnect, for good; with these it grows far less
// (what is left is memory in use).
// - One heap. By default a thread that allocates while another holds the heap gets a heap of its own, up
//   to eight per processor, and a heap keeps much of what its threads freed; the client's threads come
//   and go (Qt's pooled painting thread when the window rests, among others). Its few threads seldom
//   allocate at the same moment, so sharing one heap costs them nothing measurable.
// - Large blocks always mapped on their own. By default the threshold for that rises to the largest block
//   freed so far, and from then on the painters' layers and frames, a hundred kilobytes to a few megabytes,
//   are carved out of the heap, where what is left between them is not given back.
#pragma once

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace kestrow::runner {

// glibc's own default, fixed so that it no longer rises.
inline constexpr int kMappedBlockThreshold = 128 * 1024;

// Before any thread starts, so that none has taken a heap of its own yet.
inline void tuneMemoryAllocator() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, kMappedBlockThreshold);
#endif
}

} // namespace kestrow::runner
