// Spike: the one process-wide texture all spikes are drawn with. It belongs to
// no colony; Colony::setup fills it and it is released at process exit.
#include "sim/Spike.h"

kiln::Texture spikeTexture;
