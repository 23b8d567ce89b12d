// SdlError, on Windows: the system's message for ERROR_SUCCESS, fetched as
// SDL fetches it (FormatMessage, the default language, cut at its line end).
#include "platform/kiln/app/SdlError.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace kiln::detail {

std::string systemSuccessText() {
    wchar_t buffer[1024];
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_SUCCESS, 0, buffer, 1024, nullptr);
    if (n == 0) return {};
    DWORD length = 0;
    while (length < n && buffer[length] != L'\r' && buffer[length] != L'\n') ++length;
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string text(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), text.data(), bytes, nullptr, nullptr);
    return text;
}

} // namespace kiln::detail
