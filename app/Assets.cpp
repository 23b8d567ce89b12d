// Assets: the kit's resource loaders and the empty ones for windowless runs.
#include "app/Assets.h"

namespace app::assets {

Loader kitLoader() { return Loader{&kiln::loadTextureResource, &kiln::loadFontResource}; }

Loader noAssets() { return Loader{nullptr, nullptr}; }

} // namespace app::assets
