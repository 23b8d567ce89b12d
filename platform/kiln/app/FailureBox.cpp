// FailureBox: SDL's simple message box behind the kit's notice shower.
#include "platform/kiln/app/FailureBox.h"

#include <cstdlib>
#include <cstring>

#include "platform/kiln/core/FailureNotice.h"

namespace kiln::detail {
namespace {

// What showBox needs is kept here, outside FailureBox, because the shower is installed as a plain
// function and gets only the text.
struct BoxState {
    std::string title = "Error";
    SDL_Window* window = nullptr;
    NoticeShower previous = nullptr;
};
BoxState& state() {
    static BoxState s;
    return s;
}

void showBox(const std::string& text) {
    if (!failureBoxWanted(std::getenv("KILN_NO_MESSAGE_BOX"), std::getenv("SDL_VIDEODRIVER"), failureBoxCanBeSeen()))
        return;
    BoxState& s = state();
    if (s.window) SDL_HideWindow(s.window);
    // A box that cannot be shown changes nothing: the console line was
    // written before.
    const std::size_t width = failureBoxLineWidth();
    const std::string shown = width > 0 ? wrappedForBox(text, width) : text;
    (void)SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, s.title.c_str(), shown.c_str(), nullptr);
}

} // namespace

FailureBox::FailureBox() { state().previous = setNoticeShower(showBox); }

FailureBox::~FailureBox() {
    (void)setNoticeShower(state().previous);
    // Must come after the line above, which still reads `previous`; the reset also drops the
    // window pointer and title.
    state() = BoxState{};
}

void FailureBox::setTitle(const std::string& title) { state().title = title; }

void FailureBox::setWindow(SDL_Window* window) { state().window = window; }

bool failureBoxWanted(const char* noBox, const char* videoDriver, bool canBeSeen) {
    if (noBox && std::strcmp(noBox, "1") == 0) return false;
    // Matched as a substring, so a list such as "x11,dummy" also suppresses the box.
    if (videoDriver && (std::strstr(videoDriver, "offscreen") || std::strstr(videoDriver, "dummy"))) return false;
    return canBeSeen;
}

// Width counts bytes, but cuts fall only at spaces, so no UTF-8 character is split. With width 10,
// "hello brave world" becomes "hello", "brave" and "world".
std::string wrappedForBox(const std::string& text, std::size_t width) {
    std::string out;
    std::size_t start = 0;
    // `<=` lets text ending in a newline take one last, empty round, which ends at `last`.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line[0] != ' ') {
            while (line.size() > width) {
                // A space at index `width` itself still counts, since the piece before it is
                // exactly `width` bytes.
                std::size_t cut = line.rfind(' ', width);
                // No usable space within the width: cut at the next one, leaving this piece too
                // long. A cut at 0 would only add an empty line.
                if (cut == std::string::npos || cut == 0) cut = line.find(' ', width);
                if (cut == std::string::npos) break; // one long word: left whole
                out += line.substr(0, cut) + '\n';
                line.erase(0, cut + 1);
            }
        }
        out += line;
        if (last) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

} // namespace kiln::detail
