/*
 * Writes text to the next buffer first, then gathers a copy in pending_, which goes to the sink at
 * each newline or sync.
 */
#include "platform/kiln/core/TeeLineBuffer.h"

namespace kiln {

std::streambuf::int_type TeeLineBuffer::overflow(int_type ch) {
    // eof carries no character, so nothing is written; not_eof gives a value that does not read as
    // failure.
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    const char c = traits_type::to_char_type(ch);
    return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
}

std::streamsize TeeLineBuffer::xsputn(const char* text, std::streamsize count) {
    if (next_ && next_->sputn(text, count) != count) return 0;
    for (std::streamsize i = 0; i < count; ++i) {
        pending_.push_back(text[i]);
        if (text[i] == '\n') handOver();
    }
    return count;
}

int TeeLineBuffer::sync() {
    handOver();
    return next_ ? next_->pubsync() : 0;
}

void TeeLineBuffer::handOver() {
    if (pending_.empty()) return;
    sink_(pending_.c_str());
    pending_.clear();
}

} // namespace kiln
