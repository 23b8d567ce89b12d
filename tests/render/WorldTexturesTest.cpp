// The world's textures: loaded through the given loader in the order 128,
// 130, 129, each into its place; nothing is asked for without a loader.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "render/WorldTextures.h"

namespace {

// A loader that hands out distinct fake handles and records what was asked.
struct LoaderLog {
    static inline std::vector<std::pair<int, std::string>> calls;
    static inline int tokens[3] = {};
    static kiln::Texture load(int id, const char* type) {
        calls.emplace_back(id, type);
        int* token = &tokens[calls.size() % 3];
        // The handle only has to be non-empty and distinct; it is never drawn.
        return kiln::Texture(std::shared_ptr<kiln::Texture::Impl>(reinterpret_cast<kiln::Texture::Impl*>(token),
                                                                  [](kiln::Texture::Impl*) {}));
    }
};

kiln::Texture::Impl* token(int i) { return reinterpret_cast<kiln::Texture::Impl*>(&LoaderLog::tokens[i]); }

TEST(WorldTextures, LoadsTheThreeImagesInOrderEachIntoItsPlace) {
    LoaderLog::calls.clear();
    const render::WorldTextures textures = render::loadWorldTextures(&LoaderLog::load);
    const std::vector<std::pair<int, std::string>> expected = {{128, "IMAGE"}, {130, "IMAGE"}, {129, "IMAGE"}};
    EXPECT_EQ(LoaderLog::calls, expected);
    EXPECT_EQ(textures.diamondTexture.impl().get(), token(1));
    EXPECT_EQ(textures.stripeTexture.impl().get(), token(2));
    EXPECT_EQ(textures.spikeTexture.impl().get(), token(0));
}

TEST(WorldTextures, WithoutALoaderAllStayEmpty) {
    LoaderLog::calls.clear();
    const render::WorldTextures textures = render::loadWorldTextures(nullptr);
    EXPECT_FALSE(textures.diamondTexture);
    EXPECT_FALSE(textures.stripeTexture);
    EXPECT_FALSE(textures.spikeTexture);
    EXPECT_TRUE(LoaderLog::calls.empty());
}

} // namespace
