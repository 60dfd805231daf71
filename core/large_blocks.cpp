#include "core/large_blocks.h"

#include <cstddef> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int LARGE_BLOCK = 4 << 20;

} // namespace

void return_large_blocks_when_freed()
{
#if defined(__GLIBC__)
    // A fixed bound also keeps glibc from moving it.
    mallopt(M_MMAP_THRESHOLD, LARGE_BLOCK);
#else
    static_cast<void>(LARGE_BLOCK);
#endif
}
