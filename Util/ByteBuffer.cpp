/*
 * Copies byte ranges into the vector; size 0 is handled apart, so data may then be null.
 */
#include "Util/ByteBuffer.h"

namespace HVX::Util {

void ByteBuffer::Assign(const unsigned char* data, std::uint64_t size)
{
    if (size == 0) {
        m_Bytes.clear();
        return;
    }
    m_Bytes.assign(data, data + size);
}

void ByteBuffer::Append(const unsigned char* data, std::uint64_t size)
{
    if (size != 0) m_Bytes.insert(m_Bytes.end(), data, data + size);
}

} // namespace HVX::Util
