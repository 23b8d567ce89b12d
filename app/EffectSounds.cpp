// EffectSounds: each simulation effect's event path.
#include "app/EffectSounds.h"

namespace app {

// Turns an effect into its event path with a stateless switch; the returned literals have static
// lifetime, so callers never free them.
const char* effectEventPath(sim::Effect effect) {
    switch (effect) {
        case sim::Effect::Vanish:
            return "Gemmolia/OneShot/Vanish";
        case sim::Effect::Destroy:
            return "Gemmolia/OneShot/Destroy";
        case sim::Effect::HitSpread:
            return "Gemmolia/OneShot/Hit_Spread";
        case sim::Effect::HitCellule:
            return "Gemmolia/OneShot/Hit_Cellule";
        case sim::Effect::DeathGrow:
            return "Gemmolia/OneShot/DeathGrow";
    }
    // Reached when no case matches; without a default label, compilers can warn about an unhandled
    // enumerator.
    return "";
}

} // namespace app
