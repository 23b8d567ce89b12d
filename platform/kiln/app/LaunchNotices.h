// LaunchNotices: what a player is told when launch() cannot run the game,
// beside the console line that says the same for logs and scripts.
//
// Each notice says what is wrong, which file or part where there is one, and
// what to do, in the player's words (see core/FailureNotice.h).
#pragma once
#include <exception>
#include <string>

namespace kiln::detail {

// No window system answered.
std::string noDisplayNotice();
// The window did not open; `error` is the system's reason.
std::string noWindowNotice(const std::string& error);
// The window opened but `api` ("OpenGL 3.3 core") is not there.
std::string noGraphicsNotice(const char* api, const std::string& error);
// A hook ended the program with `error` (a resource that does not load,
// in a program file at `programFile`, which may be unknown: empty).
std::string hookFailedNotice(const std::exception& error, const std::string& programFile);

// The running program's own file, in UTF-8; empty where the system does not
// say. One file a platform (ProgramFileLinux.cpp, ProgramFileWindows.cpp,
// ProgramFileWeb.cpp).
std::string programFile();

} // namespace kiln::detail
