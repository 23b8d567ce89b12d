// MusicSplit: a sound project in the two parts a web page fetches, so that
// the game starts before the music is in (platform/chime/LateBytes.h): the
// head, which is the file without the looping events' layers' data (its
// records and its effects), and the music, those data alone. The page puts
// the head's bytes back where they were in a file of the project's size,
// and the music's at [from, to) once they come.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/chime/project/ProjectLoader.h"

namespace musicsplit {

struct Parts {
    std::vector<std::uint8_t> head;  // the file without [late.from, late.to)
    std::vector<std::uint8_t> music; // the file's [late.from, late.to)
    chime::LateRange late;           // empty when the project has no music
};

// Splits the project file at `path`. The music's data must be one run of
// bytes, and the project must load with that run late; false with *error
// saying why when it is not so (or the file does not load).
bool splitMusic(const char* path, Parts* out, std::string* error);

} // namespace musicsplit
