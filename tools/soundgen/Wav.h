// Writes a stereo buffer as a 16-bit PCM WAV file, for listening to previews.
#pragma once
#include <string>

#include "tools/soundgen/Synth.h"

namespace soundgen {

bool writeWav(const std::string& path, const Stereo& audio, int repeats = 1);

} // namespace soundgen
