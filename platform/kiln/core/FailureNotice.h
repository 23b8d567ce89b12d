// FailureNotice: a failure that ends the program, told to the player.
//
// The console line of a failure stays its record, for logs, scripts and
// tests. A player who started the game from a desktop, Explorer or a file
// manager has no console to read it on, so the part of the program that ends
// the start-up also hands a notice here, in the player's words: what is
// wrong, which file, where it was looked for, what to do.
//
// The kit's window layer shows the notice in a message box while launch()
// runs (see app/FailureBox.h); before and after that, and in programs that
// never launch a window (tests, tools), telling does nothing. Call it after
// the console line is written and before the program ends: it returns once
// the player has closed the box.
#pragma once
#include <string>

namespace kiln {

using NoticeShower = void (*)(const std::string& text);

// Installs what shows the notices (null: nothing does); returns the one it
// replaces.
NoticeShower setNoticeShower(NoticeShower show);

// Shows `text` to the player where something is installed to show it.
void tellFailure(const std::string& text);

} // namespace kiln
