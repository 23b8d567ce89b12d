// Assets: the embedded resources the game loads, by type name and id, and
// the loaders that turn them into textures and fonts.
//
// MainApp's set-up hook loads the world's three images first
// (render::loadWorldTextures), then the screens' images and the font, in the
// order of the ids below. The game uses the kit's loaders, which need an OpenGL context;
// tests that run the game without one pass loaders of their own (noAssets()
// gives empty handles, which draw nothing).
#pragma once
#include "platform/kiln/gfx/Font.h"
#include "platform/kiln/gfx/Texture.h"

namespace app::assets {

inline constexpr const char* kImage = "IMAGE";
inline constexpr const char* kFont = "TTF";

inline constexpr int kTitleImage1 = 131;
inline constexpr int kTitleImage2 = 132;
inline constexpr int kFontId = 133;
inline constexpr int kArrowImage = 134;
inline constexpr int kScoreImage = 135;
inline constexpr int kCreditsImage = 136;

inline constexpr float kBigFontSize = 80.0f;
inline constexpr float kSmallFontSize = 40.0f;

struct Loader {
    kiln::Texture (*texture)(int id, const char* type);
    kiln::Font (*font)(int id, const char* type, float size);
};

// The kit's loaders: the embedded resources, decoded on the GPU.
Loader kitLoader();
// Empty handles for every resource, the world's textures included.
Loader noAssets();

} // namespace app::assets
