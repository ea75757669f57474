// Zero-filled memory for large tables, taken from the system in big pages
// where it offers them (fewer page faults while the tables grow).
#pragma once

#include <cstddef>

namespace platform::win {

class LargeBlock {
public:
    LargeBlock() = default;
    ~LargeBlock() { Free(); }
    LargeBlock(const LargeBlock&) = delete;
    LargeBlock& operator=(const LargeBlock&) = delete;
    LargeBlock(LargeBlock&& other) noexcept : m_data(other.m_data), m_size(other.m_size) {
        other.m_data = nullptr;
        other.m_size = 0;
    }
    LargeBlock& operator=(LargeBlock&& other) noexcept;

    // False (and the thread's last error set) when the memory cannot be had.
    bool Allocate(size_t size);
    // Address space for up to size bytes of which only the pages touched take
    // memory (zero-filled on first touch): a table can grow inside it without
    // being copied. False (last error set) when the system refuses it.
    bool Reserve(size_t size);
    void Free();
    void* Data() const { return m_data; }
    size_t Size() const { return m_size; }

private:
    bool Map(size_t size, bool reserveOnly);
    void* m_data = nullptr;
    size_t m_size = 0;
};

}  // namespace platform::win
