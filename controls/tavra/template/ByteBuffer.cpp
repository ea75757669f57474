/*
 * Rounds requests up to whole blocks: with block 100, a request for 150 allocates 200 and serves
 * 101 to 200.
 */
#include "controls/tavra/template/ByteBuffer.h"

CByteBuffer::CByteBuffer(int block) : m_block(block > 0 ? block : 1) {}

char* CByteBuffer::Get(int n) {
    if (n <= 0) return nullptr;
    if (m_capacity < n || m_capacity - n >= m_block) {
        int size = (n + m_block - 1) / m_block * m_block;
        m_data = std::make_unique<char[]>(static_cast<size_t>(size));
        m_capacity = size;
    }
    return m_data.get();
}
