#include "platform/memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  // Up to 64 MB of freed memory stays at the top of the heap; blocks up to 32 MB (a window's picture, a
  // history's arrays) come from the heap rather than from a mapping of their own that is returned on free.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

} // namespace platform
