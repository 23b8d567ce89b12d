// SdlError: the stray success text cut off SDL's error.
#include "platform/kiln/app/SdlError.h"

#include <SDL.h>

namespace kiln::detail {

std::string withoutTrailingNote(const std::string& error, const std::string& note) {
    if (note.empty()) return error;
    const std::string tail = ": " + note;
    if (error.size() > tail.size() && error.compare(error.size() - tail.size(), tail.size(), tail) == 0)
        return error.substr(0, error.size() - tail.size());
    return error;
}

std::string sdlError() { return withoutTrailingNote(SDL_GetError(), systemSuccessText()); }

} // namespace kiln::detail
