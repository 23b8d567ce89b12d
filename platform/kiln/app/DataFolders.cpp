// DataFolders: the program's folder from SDL, the prefix's from its name.
#include "platform/kiln/app/DataFolders.h"

#include <SDL.h>

namespace kiln {

std::vector<std::string> dataFoldersBeside(const std::string& programFolder, const char* name) {
    if (programFolder.empty()) return {};
    std::vector<std::string> folders{programFolder};
    // The separator the folder ends in is the one the system uses.
    const char separator = programFolder.back();
    if (separator != '/' && separator != '\\') return folders;
    const std::string inside = programFolder.substr(0, programFolder.size() - 1);
    const std::size_t cut = inside.find_last_of("/\\");
    if (cut == std::string::npos) return folders;
    const std::string folderName = inside.substr(cut + 1);
    if (folderName != "bin" && folderName != "games") return folders; // not installed under a prefix
    const std::string prefix = inside.substr(0, cut + 1);
    const std::string share = prefix + "share" + separator;
    folders.push_back(share + "games" + separator + name + separator);
    folders.push_back(share + name + separator);
    return folders;
}

std::vector<std::string> dataFolders(const char* name) {
    char* base = SDL_GetBasePath();
    if (!base) return {};
    const std::string folder = base;
    SDL_free(base);
    return dataFoldersBeside(folder, name);
}

} // namespace kiln
