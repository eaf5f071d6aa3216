#pragma once

#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

namespace HVX::LogViewer::Model {

// An output stream buffer that hands every line written through it to a callback as soon as
// its line feed arrives, so a formatted log is turned into rows without holding all of its
// text. A line is the bytes between two line feeds (the feed not included); Finish() hands
// over a last line that had no closing feed. Nothing is handed over for a text that is empty
// or ends in a line feed. For one thread.
class LineSplittingStreamBuf final : public std::streambuf {
public:
    using LineHandler = std::function<void(std::string_view line)>;

    explicit LineSplittingStreamBuf(LineHandler handler);
    // Hands over the unfinished last line, if any. Call once, after the last write.
    void Finish();

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* data, std::streamsize count) override;

private:
    LineHandler m_Handler;
    std::string m_Pending; // the bytes of the line not yet ended
};

} // namespace HVX::LogViewer::Model
