// Writes WAV previews of the music at a few parameter settings and of every
// effect, with a table of their levels, so the content can be checked with
// sox without the engine.
#pragma once
#include <string>

#include "tools/soundgen/Bank.h"

namespace soundgen {

bool writePreviews(const Bank& bank, const std::string& dir);

} // namespace soundgen
