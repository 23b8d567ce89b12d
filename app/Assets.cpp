// Assets: the kit's resource loaders and the empty ones for windowless runs.
#include "app/Assets.h"

#include <cstdio>

#include "platform/kiln/core/StartupTrace.h"

namespace app::assets {
namespace {

// The kit's loaders, each load named in the start-up trace.
kiln::Texture tracedTexture(int id, const char* type) {
    kiln::Texture texture = kiln::loadTextureResource(id, type);
    if (kiln::startupTraceOn()) {
        char line[64];
        std::snprintf(line, sizeof line, "texture %s %d", type, id);
        kiln::startupMark(line);
    }
    return texture;
}

kiln::Font tracedFont(int id, const char* type, float size) {
    kiln::Font font = kiln::loadFontResource(id, type, size);
    if (kiln::startupTraceOn()) {
        char line[64];
        std::snprintf(line, sizeof line, "font %s %d at size %g", type, id, static_cast<double>(size));
        kiln::startupMark(line);
    }
    return font;
}

} // namespace

Loader kitLoader() { return Loader{&tracedTexture, &tracedFont}; }

Loader noAssets() { return Loader{nullptr, nullptr}; }

} // namespace app::assets
