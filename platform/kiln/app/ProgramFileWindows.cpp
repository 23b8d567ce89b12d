// ProgramFile, on Windows: the module's file name, in UTF-16, made UTF-8.
#include "platform/kiln/app/LaunchNotices.h"

#include <vector>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace kiln::detail {

std::string programFile() {
    std::vector<wchar_t> wide(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
        if (n == 0) return {};
        if (n < wide.size()) {
            wide.resize(n);
            break;
        }
        if (wide.size() >= 32768) return {}; // longer than any path Windows makes
        wide.resize(wide.size() * 2);
    }
    const int size = static_cast<int>(wide.size());
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string file(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, file.data(), bytes, nullptr, nullptr);
    return file;
}

} // namespace kiln::detail
