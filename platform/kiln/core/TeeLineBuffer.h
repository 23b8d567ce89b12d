// TeeLineBuffer: a stream buffer that passes every character on to another
// stream buffer and hands the same text, one whole line at a time, to a sink
// that takes zero-terminated strings.
//
// The kit's console uses it on Windows, where a program started from Explorer
// has no standard error: every line also goes to the system's debug output,
// which takes whole zero-terminated strings. A line is handed over when its
// '\n' arrives (the '\n' included); text still waiting without one goes at a
// flush (std::flush, std::endl, the stream's sync), so nothing said before a
// flush stays behind.
#pragma once
#include <streambuf>
#include <string>

namespace kiln {

class TeeLineBuffer : public std::streambuf {
public:
    using Sink = void (*)(const char* text);

    // `next` receives every character as it is written; may be null.
    TeeLineBuffer(std::streambuf* next, Sink sink) : next_(next), sink_(sink) {}

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    void handOver();

    std::streambuf* next_;
    Sink sink_;
    std::string pending_;
};

} // namespace kiln
