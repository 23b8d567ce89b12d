// StartupNotice: what a player is told when the sound start-up fails.
//
// The console line of such a failure ("Chime error! (5) File not found.")
// stays as it is; the notice beside it (kiln::tellFailure) says the same in a
// player's words: what is wrong, which file, where it was looked for, what to
// do about it.
#pragma once
#include <string>
#include <vector>

#include "platform/chime/Result.h"

namespace audio {

// The part of the start-up that failed.
enum class StartStep {
    Engine,  // making the engine, asking its version
    Output,  // the output device and the engine's init
    Project, // loading the sound project
    Music,   // the music event and its parameters in the loaded project
};

struct StartFailure {
    chime::Result result = chime::OK;
    StartStep step = StartStep::Engine;
    std::string projectFile;           // the file that was refused (Project, Music); empty when none was found
    std::vector<std::string> searched; // the folders looked in for it, in order (the working directory first)
};

// The notice for a failed start-up, one paragraph a thing, with line ends.
std::string startupNotice(const StartFailure& failure);

} // namespace audio
