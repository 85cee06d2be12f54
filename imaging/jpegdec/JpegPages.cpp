#include <sys/mman.h>

#include <atomic>
#include <cstring>

#include "imaging/jpegdec/JpegDecoderState.h"

namespace {
// Below this the kernel's huge pages would only waste memory.
constexpr size_t kHugeFrom = size_t(4) << 20;
// Pages are decoded one after another, and a fresh block costs a fault for
// every page of memory the kernel zeroes first: the last picture block given
// back is kept for the next picture (up to the size of a large colour page).
constexpr size_t kKeepUpTo = size_t(128) << 20;
std::atomic<void*> spare{nullptr};

size_t sizeOf(void* block) {
  size_t total;
  std::memcpy(&total, block, sizeof total);
  return total;
}
}  // namespace

void* JpegTakePages(size_t total) {
  if (total < kJpegPagesHeader) return nullptr;
  void* p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  if (total >= kHugeFrom) madvise(p, total, MADV_HUGEPAGE);
#endif
  std::memcpy(p, &total, sizeof total);
  return p;
}

void JpegReturnPages(void* block) {
  if (block) munmap(block, sizeOf(block));
}

void* JpegTakePicturePages(size_t total) {
  if (void* kept = spare.exchange(nullptr)) {
    const size_t size = sizeOf(kept);
    if (size >= total && size / 2 <= total) return kept;
    JpegReturnPages(kept);
  }
  return JpegTakePages(total);
}

void JpegReturnPicturePages(void* block) {
  if (!block) return;
  if (sizeOf(block) > kKeepUpTo) return JpegReturnPages(block);
  JpegReturnPages(spare.exchange(block));
}
