// ProgramFile, on Linux: where /proc/self/exe leads.
#include "platform/kiln/app/LaunchNotices.h"

#include <filesystem>
#include <system_error>

namespace kiln::detail {

std::string programFile() {
    std::error_code error;
    const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : file.string();
}

} // namespace kiln::detail
