// Turns the synthesised content into the engine's in-memory sound project:
// one looping music event with its parameters and layers, and one event per
// effect. Each layer's samples are stored near full scale with its level in
// the layer gain, so quiet layers keep their resolution in 16 bits.
#pragma once
#include "platform/chime/project/ProjectData.h"
#include "tools/soundgen/Bank.h"

namespace soundgen {

chime::ProjectData toProject(const Bank& bank);

} // namespace soundgen
