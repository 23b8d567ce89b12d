// SdlError: SDL's last error, as the kit's lines quote it.
//
// On Windows SDL appends the system's text for the thread's last error code
// to some of its errors, also when that code is 0, which is no error: "Could
// not create GL context: The operation completed successfully." (Wine:
// "...: Success."). That stray tail is cut off; everything else is kept.
#pragma once
#include <string>

namespace kiln::detail {

// SDL_GetError(), without the system's success text at its end.
std::string sdlError();

// `error` without ": <note>" at its end (and the same with `note` empty:
// unchanged).
std::string withoutTrailingNote(const std::string& error, const std::string& note);

// The system's own text for "no error", as SDL quotes it; empty where SDL
// quotes none. One file a platform (SdlErrorWindows.cpp, SdlErrorOther.cpp).
std::string systemSuccessText();

} // namespace kiln::detail
