// A scratch buffer that grows and shrinks in whole blocks.
#pragma once

#include <memory>

class CByteBuffer {
public:
    explicit CByteBuffer(int block);

    // A buffer of at least n bytes; none for n <= 0. The buffer is replaced (its
    // contents lost) when it is smaller than n or at least one block larger.
    char* Get(int n);
    char* Data() const { return m_data.get(); }
    int Capacity() const { return m_capacity; }
    int Block() const { return m_block; }

private:
    int m_block;
    int m_capacity = 0;
    std::unique_ptr<char[]> m_data;
};
