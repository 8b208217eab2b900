#include "Memory.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void KeepFreedMemory() {
#if defined(__GLIBC__)
  static std::once_flag once;
  std::call_once(once, [] {
    // Blocks up to this size come from the heap, where freed ones are
    // used again, rather than from mappings of their own that each free
    // unmaps.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // The heap's free end goes back to the system only beyond this.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
  });
#endif
}
