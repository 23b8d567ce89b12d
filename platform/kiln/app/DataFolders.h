// DataFolders: where a program's data files are looked for when they are not
// in the working directory.
//
// A program started from a shortcut, a launcher, a file manager or a terminal
// elsewhere has a working directory of someone else's choosing. Its data are
// then found beside the program itself (SDL_GetBasePath) and, for a program
// installed under a prefix (in <prefix>/bin or <prefix>/games, as the install
// rules and Debian's games put it), in the prefix's data folders
// <prefix>/share/games/<name>/ and <prefix>/share/<name>/:
//   /usr/games/quembrite         -> /usr/games/, /usr/share/games/quembrite/, /usr/share/quembrite/
//   ~/.local/bin/quembrite       -> ~/.local/bin/, ~/.local/share/games/quembrite/, ~/.local/share/quembrite/
//   C:\Games\Quembrite\q.exe     -> C:\Games\Quembrite\ (only beside it)
// Every folder is in UTF-8 and ends in its separator, so a file name may be
// appended as it is.
#pragma once
#include <string>
#include <vector>

namespace kiln {

// The folders for the running program, in the order they are to be tried;
// empty when the system does not say where the program is.
std::vector<std::string> dataFolders(const char* name);

// The same for a program in `programFolder` (ending in its separator).
std::vector<std::string> dataFoldersBeside(const std::string& programFolder, const char* name);

} // namespace kiln
