// Effects: how the simulation asks for a one-shot sound effect.
//
// The simulation plays effects by event path ("Gemmolia/OneShot/Destroy").
// It does not know the sound system: the game installs a player that hands
// each path to SoundSystem::playOneShot; tests and tools install one that
// records the paths. With no player installed, effects are dropped.
#pragma once

namespace sim {

using EffectPlayer = void (*)(const char* path, void* context);

void setEffectPlayer(EffectPlayer player, void* context);
void playOneShot(const char* path);

// The event paths the simulation plays.
inline constexpr const char* kEffectVanish = "Gemmolia/OneShot/Vanish";
inline constexpr const char* kEffectDestroy = "Gemmolia/OneShot/Destroy";
inline constexpr const char* kEffectHitSpread = "Gemmolia/OneShot/Hit_Spread";
inline constexpr const char* kEffectHitCellule = "Gemmolia/OneShot/Hit_Cellule";
inline constexpr const char* kEffectDeathGrow = "Gemmolia/OneShot/DeathGrow";

} // namespace sim
