/*
 * Maps anonymous memory whose start is a multiple of 2 MiB and whose one owner unmaps it. Allocate
 * and Reserve share Map and differ only in MAP_NORESERVE.
 */
#include "platform/win/LargeBlock.h"

#include <sys/mman.h>

#include <cstdint>

#include "platform/win/LastError.h"

namespace platform::win {

LargeBlock& LargeBlock::operator=(LargeBlock&& other) noexcept {
    // Without this test, self-assignment would unmap the block before taking it over.
    if (this != &other) {
        Free();
        m_data = other.m_data;
        m_size = other.m_size;
        other.m_data = nullptr;
        other.m_size = 0;
    }
    return *this;
}

bool LargeBlock::Allocate(size_t size) { return Map(size, false); }

bool LargeBlock::Reserve(size_t size) { return Map(size, true); }

bool LargeBlock::Map(size_t size, bool reserveOnly) {
    // The old block goes first, so its contents are lost even when the new mapping fails.
    Free();
    if (size == 0) return true;
    // Aligned to 2 MiB, so that the whole block can be held in big pages.
    const size_t align = size_t(2) << 20;
    // Whole 4096-byte units: 5000 becomes 8192, and Size() reports 8192.
    size = (size + 4095) & ~size_t(4095);
    int flags = MAP_PRIVATE | MAP_ANONYMOUS | (reserveOnly ? MAP_NORESERVE : 0);
    void* raw = ::mmap(nullptr, size + align, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (raw == MAP_FAILED) {
        SetLastErrorFromErrno();
        return false;
    }
    uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    // The extra 2 MiB leaves room to round up: start 0x101000 gives 0x200000, and both spare ends
    // are unmapped.
    uintptr_t aligned = (start + align - 1) & ~(align - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    size_t tail = (start + size + align) - (aligned + size);
    if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* p = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    ::madvise(p, size, MADV_HUGEPAGE);  // a hint only
#endif
    m_data = p;
    m_size = size;
    return true;
}

void LargeBlock::Free() {
    if (m_data != nullptr) ::munmap(m_data, m_size);
    m_data = nullptr;
    m_size = 0;
}

}  // namespace platform::win
