/*
 * Cuts written bytes at line feeds: single characters and runs both go through xsputn, which joins
 * a line in m_Pending only when it arrives in pieces.
 */
#include "LogViewer/Model/LineSplittingStreamBuf.h"

#include <cstring>

namespace HVX::LogViewer::Model {

LineSplittingStreamBuf::LineSplittingStreamBuf(LineHandler handler) : m_Handler(std::move(handler)) {}

void LineSplittingStreamBuf::Finish()
{
    if (m_Pending.empty()) return;
    m_Handler(m_Pending);
    m_Pending.clear();
}

LineSplittingStreamBuf::int_type LineSplittingStreamBuf::overflow(int_type ch)
{
    // The buffer has no put area, so each single character put lands here; eof carries none and
    // just reports success.
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    const char c = traits_type::to_char_type(ch);
    xsputn(&c, 1);
    return ch;
}

std::streamsize LineSplittingStreamBuf::xsputn(const char* data, std::streamsize count)
{
    const char* p = data;
    const char* end = data + count;
    while (p < end) {
        const void* feed = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (feed == nullptr) {
            m_Pending.append(p, end);
            break;
        }
        const char* f = static_cast<const char*>(feed);
        if (m_Pending.empty()) {
            // The usual case, one whole line per write: no copy.
            m_Handler(std::string_view(p, static_cast<std::size_t>(f - p)));
        } else {
            // With "ab" pending, writing "c\nd" hands over "abc" and leaves "d" pending.
            m_Pending.append(p, f);
            m_Handler(m_Pending);
            // The handler's view pointed into m_Pending, so it must have copied what it keeps.
            m_Pending.clear();
        }
        p = f + 1;
    }
    return count;
}

} // namespace HVX::LogViewer::Model
