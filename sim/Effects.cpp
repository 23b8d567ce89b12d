// Effects: the installed one-shot player. One thread only, like the rest of
// the simulation.
#include "sim/Effects.h"

namespace sim {
namespace {
EffectPlayer gPlayer = nullptr;
void* gContext = nullptr;
} // namespace

void setEffectPlayer(EffectPlayer player, void* context) {
    gPlayer = player;
    gContext = context;
}

void playOneShot(const char* path) {
    if (gPlayer) gPlayer(path, gContext);
}

} // namespace sim
