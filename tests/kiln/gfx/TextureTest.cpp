// Textures: decoding from the resource table (8- and 16-bit PNGs, lookup
// failures, bad data), drawing at their own size, tinting, turning, and
// freeing their GL names only in their own context.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "platform/kiln/core/Resources.h"
#include "platform/kiln/gfx/Font.h"
#include "platform/kiln/gfx/Gfx.h"
#include "platform/kiln/gfx/Texture.h"
#include "resources/EmbeddedResources.h"
#include "tests/kiln/gfx/GlFixture.h"
#include "platform/kiln/png/PngWrite.h"

namespace gfx = kiln::gfx;
using kiln::test::Canvas;

namespace {

using TextureTest = kiln::test::GlTest;

// Builds tightly packed RGBA rows of one colour, four bytes a texel, so 2 by 2 gives 16 bytes. The
// sides are widened before they are multiplied, so the product is not computed in int.
std::vector<std::uint8_t> solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = a;
    }
    return px;
}

// A file that cannot be opened gives an empty vector, not an error, so callers have to check the
// size before relying on the bytes.
std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An 8 by 4 texture at (10, 20) must cover x 10..17 and y 20..23 and nothing else. White texels
// make the result equal to the tint itself.
TEST_F(TextureTest, DrawsAtItsOwnSizeTintedByTheCurrentColour) {
    Canvas canvas(64, 64);
    const kiln::Texture tex = kiln::createTexture(8, 4, solid(8, 4, 255, 255, 255, 255));
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex.getWidth(), 8);
    EXPECT_EQ(tex.getHeight(), 4);
    gfx::clear({0, 0, 0, 1});
    gfx::color(1, 0.5f, 0, 1);
    gfx::draw(tex, {10, 20});
    EXPECT_EQ(gfx::currentColor(), glm::vec4(1, 0.5f, 0, 1)) << "drawing a texture changed the colour";
    canvas.read();
    const auto box = canvas.inkBox(0, 0, 64, 64, 0);
    (void)box;
    int lit = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const auto p = canvas.at(x, y);
            const bool inside = x >= 10 && x < 18 && y >= 20 && y < 24;
            if (inside) {
                EXPECT_EQ(p.r, 255);
                // Half of 255 is 127.5, which may be stored as 127 or 128, hence the tolerance of
                // one.
                EXPECT_NEAR(p.g, 128, 1);
                EXPECT_EQ(p.b, 0);
                ++lit;
            } else {
                EXPECT_EQ(p.r, 0) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(lit, 32);
}

TEST_F(TextureTest, TintAlphaBlendsOverWhatIsBelow) {
    Canvas canvas(16, 16);
    const kiln::Texture tex = kiln::createTexture(4, 4, solid(4, 4, 255, 255, 255, 128));
    gfx::clear({0, 0, 1, 1});
    gfx::color(0, 1, 0, 0.5f); // texel alpha 0.5 times colour alpha 0.5
    gfx::draw(tex, {0, 0});
    canvas.read();
    const auto p = canvas.at(1, 1);
    // The combined alpha is 128/255 * 0.5, about 0.251. Green becomes 255 * 0.251 = 64, and the
    // blue below keeps 255 * 0.749 = 191.
    EXPECT_NEAR(p.g, 64, 2);
    EXPECT_NEAR(p.b, 191, 2);
}

// Turned by 90 degrees at (50, 50), a 20 by 10 quad covers x 40..49 and
// y 50..69: positive angles turn clockwise on the y-down screen.
TEST_F(TextureTest, TurnedQuadLandsWhereExpected) {
    Canvas canvas(100, 100);
    // Top row red, the rest white, so the turn's direction shows too.
    std::vector<std::uint8_t> px = solid(20, 10, 255, 255, 255, 255);
    // Clearing green and blue leaves red at full alpha. The index has no row term because this is
    // row 0.
    for (int x = 0; x < 20; ++x) px[x * 4 + 1] = px[x * 4 + 2] = 0;
    const kiln::Texture tex = kiln::createTexture(20, 10, px);
    gfx::color(1, 1, 1, 1);
    gfx::pushModelView();
    gfx::translate(50, 50);
    // The rotation comes after the translation, so it turns the quad about its own corner and not
    // about the canvas origin. A local point (x, y) lands at (50 - y, 50 + x), so the top row, y
    // 0..1, falls in column 49.
    gfx::rotate(90);
    gfx::draw(tex);
    gfx::popModelView();
    canvas.read();
    const auto box = canvas.inkBox();
    EXPECT_EQ(box.left, 40);
    EXPECT_EQ(box.right, 49);
    EXPECT_EQ(box.top, 50);
    EXPECT_EQ(box.bottom, 69);
    // The image's top row now runs down the right-hand column.
    EXPECT_EQ(canvas.at(49, 60).g, 0);
    // Full red tells a drawn red texel from an untouched pixel, whose green would be zero too.
    EXPECT_EQ(canvas.at(49, 60).r, 255);
    EXPECT_EQ(canvas.at(40, 60).g, 255);
}

// The bound texture's internal format and the bits of its red and alpha.
struct Layout {
    GLint format = 0, redBits = 0, alphaBits = 0;
};
Layout boundLayout() {
    Layout l;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &l.format);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_SIZE, &l.redBits);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &l.alphaBits);
    return l;
}

// A 16-bit image becomes a texture of 8 bits a channel (in the unsized
// format whose layout the driver takes from the BGRA pixels it is given),
// with the kit's sampling, and draws its colours to within a level.
TEST_F(TextureTest, SixteenBitPngLoadsWithItsSizeAndColours) {
    std::vector<std::uint16_t> px;
    for (int i = 0; i < 3 * 5; ++i) px.insert(px.end(), {0xFFFF, 0x8080, 0x0000, 0xFFFF});
    const std::vector<std::uint8_t> png = kiln::encodePng(3, 5, 16, px);
    const kiln::Resource table[] = {{"IMAGE", 200, png.data(), png.size()}};
    kiln::setResourceTable(table);
    const kiln::Texture tex = kiln::loadTextureResource(200, "IMAGE");
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex.getWidth(), 3);
    EXPECT_EQ(tex.getHeight(), 5);
    glBindTexture(GL_TEXTURE_2D, tex.glId());
    GLint maxLevel = -1, wrapS = 0, wrapT = 0, minF = 0, magF = 0;
    const Layout layout = boundLayout();
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minF);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magF);
    EXPECT_EQ(layout.format, GL_RGBA);
    EXPECT_EQ(layout.redBits, 8);
    EXPECT_EQ(layout.alphaBits, 8);
    EXPECT_EQ(maxLevel, 0);
    EXPECT_EQ(wrapS, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(wrapT, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(minF, GL_LINEAR);
    EXPECT_EQ(magF, GL_LINEAR);

    Canvas canvas(8, 8);
    gfx::color(1, 1, 1, 1);
    gfx::draw(tex, {2, 1});
    canvas.read();
    EXPECT_EQ(canvas.at(3, 3).r, 255);
    EXPECT_NEAR(canvas.at(3, 3).g, 128, 1);
    EXPECT_EQ(canvas.at(3, 3).b, 0);
    const auto box = canvas.inkBox();
    EXPECT_EQ(box.right - box.left + 1, 3);
    EXPECT_EQ(box.bottom - box.top + 1, 5);
}

TEST_F(TextureTest, EightBitPngBecomesAnEightBitColourTexture) {
    const std::vector<std::uint8_t> png = kiln::encodePng(6, 2, solid(6, 2, 10, 20, 30, 40));
    const kiln::Resource table[] = {{"IMAGE", 201, png.data(), png.size()}};
    kiln::setResourceTable(table);
    const kiln::Texture tex = kiln::loadTextureResource(201, "IMAGE");
    EXPECT_EQ(tex.getWidth(), 6);
    EXPECT_EQ(tex.getHeight(), 2);
    glBindTexture(GL_TEXTURE_2D, tex.glId());
    const Layout layout = boundLayout();
    EXPECT_EQ(layout.format, GL_RGBA);
    EXPECT_EQ(layout.redBits, 8);
    EXPECT_EQ(layout.alphaBits, 8);
}

// More textures than the batch has slots: each quad must still sample its
// own texture, whichever batch it ends up in.
TEST_F(TextureTest, ManyTexturesEachDrawTheirOwnPixels) {
    // Forty keeps the colours within a byte: red i * 6 ends at 234 and green 255 - i at 216. Each
    // texture's pair is unique, so a quad sampling a neighbour's texture shows up. Each quad is 2
    // pixels wide in a cell of 4, leaving a gap to test.
    constexpr int kCount = 40;
    Canvas canvas(kCount * 4, 8);
    std::vector<kiln::Texture> textures;
    for (int i = 0; i < kCount; ++i) {
        textures.push_back(kiln::createTexture(2, 2, solid(2, 2, static_cast<std::uint8_t>(i * 6), 255 - i, 7, 255)));
    }
    gfx::color(1, 1, 1, 1);
    for (int i = 0; i < kCount; ++i) gfx::draw(textures[static_cast<std::size_t>(i)], {static_cast<float>(i * 4), 2});
    canvas.read();
    // With a single draw call the textures would all have fitted one batch, and the case of
    // running out of slots would go untested.
    EXPECT_GE(gfx::frameStats().drawCalls, 2);
    for (int i = 0; i < kCount; ++i) {
        const auto p = canvas.at(i * 4 + 1, 3);
        EXPECT_EQ(p.r, i * 6) << "texture " << i;
        EXPECT_EQ(p.g, 255 - i) << "texture " << i;
        // Column i * 4 + 3 lies in the gap between two quads, where the canvas must still be
        // transparent.
        EXPECT_EQ(canvas.at(i * 4 + 3, 3).a, 0) << "texture " << i << " drawn wider than 2 pixels";
    }
}

// One failing lookup and the exact text expected from it. The name also becomes part of the test's
// name, so it must stay unique after its spaces are replaced.
struct FailureCase {
    const char* name;
    int id;
    const char* type;
    const char* message;
};

// Inherits the context check and the table clean-up, and adds one FailureCase per run.
class TextureFailureTest : public TextureTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TextureFailureTest, RaisesTheResourceLoadErrorWithItsMessage) {
    static const std::vector<std::uint8_t> png = kiln::encodePng(2, 2, solid(2, 2, 1, 2, 3, 4));
    static const std::vector<std::uint8_t> garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    static std::vector<std::uint8_t> truncated(png.begin(), png.begin() + 40);
    const kiln::Resource table[] = {
        {"IMAGE", 128, png.data(), png.size()},
        {"TTF", 133, png.data(), png.size()},
        {"IMAGE", 130, garbage.data(), garbage.size()},
        {"IMAGE", 131, truncated.data(), truncated.size()},
        {"IMAGE", 132, png.data(), 0},
    };
    kiln::setResourceTable(table);
    const FailureCase& c = GetParam();
    try {
        (void)kiln::loadTextureResource(c.id, c.type);
        FAIL() << "no error for " << c.name;
    } catch (const kiln::ResourceLoadExc& e) {
        EXPECT_STREQ(e.what(), c.message);
        EXPECT_EQ(e.id(), c.id);
        EXPECT_EQ(e.type(), c.type);
    }
}

// Lookup failures and bad data share one message format, so the text names the resource but not
// the reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextureFailureTest,
    ::testing::Values(FailureCase{"missing id", 999, "IMAGE", "Failed to load resource: #999 type: IMAGE"},
                      // 133 exists, but as a font
                      FailureCase{"wrong type", 133, "IMAGE", "Failed to load resource: #133 type: IMAGE"},
                      FailureCase{"unknown type", 128, "ICON", "Failed to load resource: #128 type: ICON"},
                      FailureCase{"undecodable", 130, "IMAGE", "Failed to load resource: #130 type: IMAGE"},
                      FailureCase{"truncated", 131, "IMAGE", "Failed to load resource: #131 type: IMAGE"},
                      FailureCase{"empty", 132, "IMAGE", "Failed to load resource: #132 type: IMAGE"}),
    [](const auto& testInfo) {
        std::string n = testInfo.param.name;
        // GoogleTest accepts only letters, digits and underscores in parameter names, so "missing
        // id" becomes "missing_id".
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST_F(TextureTest, FontLoaderRejectsMissingAndInvalidData) {
    const std::vector<std::uint8_t> png = kiln::encodePng(2, 2, solid(2, 2, 1, 2, 3, 4));
    std::vector<std::uint8_t> font = readFile(std::string(QB_SOURCE_DIR) + "/resources/font.ttf");
    ASSERT_GT(font.size(), 1000u);
    std::vector<std::uint8_t> cut(font.begin(), font.begin() + static_cast<long>(font.size() / 3));
    const kiln::Resource table[] = {
        {"TTF", 133, png.data(), png.size()},
        {"TTF", 134, cut.data(), cut.size()},
        {"TTF", 135, font.data(), font.size()},
    };
    kiln::setResourceTable(table);
    EXPECT_THROW((void)kiln::loadFontResource(133, "TTF", 40), kiln::ResourceLoadExc);
    EXPECT_THROW((void)kiln::loadFontResource(134, "TTF", 40), kiln::ResourceLoadExc);
    try {
        (void)kiln::loadFontResource(136, "TTF", 80);
        FAIL();
    } catch (const kiln::ResourceLoadExc& e) {
        EXPECT_STREQ(e.what(), "Failed to load resource: #136 type: TTF");
    }
    const kiln::Font a = kiln::loadFontResource(135, "TTF", 80);
    const kiln::Font b = kiln::loadFontResource(135, "TTF", 40);
    EXPECT_EQ(a.getSize(), 80);
    EXPECT_EQ(b.getSize(), 40);
}

TEST_F(TextureTest, EveryEmbeddedResourceIsItsFileAndDecodes) {
    // A width of zero marks an entry that is a font, which is loaded as one instead of being
    // measured.
    struct Expect {
        int id;
        const char* type;
        const char* file;
        int w, h;
    };
    const Expect expected[] = {
        {128, "IMAGE", "diamonds.png", 256, 256},
        {129, "IMAGE", "spikeball.png", 256, 256},
        {130, "IMAGE", "stripes.png", 256, 256},
        {131, "IMAGE", "title-vornak.png", 392, 147},
        {132, "IMAGE", "title-quembrite.png", 498, 148},
        {133, "TTF", "font.ttf", 0, 0},
        {134, "IMAGE", "arrow.png", 191, 68},
        {135, "IMAGE", "heading-score.png", 214, 72},
        {136, "IMAGE", "heading-credits.png", 168, 41},
    };
    kiln::setResourceTable(embeddedResources());
    // Equal counts, together with the lookup of each row below, make a newly embedded resource
    // fail here until it is added to the list.
    ASSERT_EQ(embeddedResources().size(), std::size(expected));
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.file);
        const auto bytes = kiln::findResource(e.id, e.type);
        const std::vector<std::uint8_t> onDisk = readFile(std::string(QB_SOURCE_DIR) + "/resources/" + e.file);
        // This has to stop the test on a mismatch: std::equal is given no end for the second range
        // and would read past onDisk if that were shorter.
        ASSERT_EQ(bytes.size(), onDisk.size());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), onDisk.begin()));
        if (e.w > 0) {
            const kiln::Texture t = kiln::loadTextureResource(e.id, e.type);
            EXPECT_EQ(t.getWidth(), e.w);
            EXPECT_EQ(t.getHeight(), e.h);
        } else {
            EXPECT_TRUE(kiln::loadFontResource(e.id, e.type, 40));
        }
    }
    // 133 is only a font.
    EXPECT_THROW((void)kiln::loadTextureResource(133, "IMAGE"), kiln::ResourceLoadExc);
}

TEST_F(TextureTest, LastHandleFreesTheName) {
    kiln::Texture a = kiln::createTexture(2, 2, solid(2, 2, 1, 1, 1, 1));
    // The name is saved now because the handles are reset before it is checked.
    const unsigned id = a.glId();
    kiln::Texture b = a;
    // Dropping one of two handles must leave the GL texture alive; only the second reset may
    // delete it.
    a.reset();
    EXPECT_TRUE(glIsTexture(id)) << "freed while a copy still holds it";
    b.reset();
    EXPECT_FALSE(glIsTexture(id));
}

// A texture that outlives its context must not free the name of another
// context's texture that happens to carry the same number.
TEST_F(TextureTest, HandleOutlivingItsContextFreesNothing) {
    // Creating another context makes that one current, so the present pair is remembered to be
    // restored later.
    SDL_Window* const mainWindow = SDL_GL_GetCurrentWindow();
    const SDL_GLContext mainContext = SDL_GL_GetCurrentContext();
    const kiln::Texture live = kiln::createTexture(2, 2, solid(2, 2, 9, 9, 9, 9));
    const unsigned name = live.glId();
    ASSERT_NE(name, 0u);

    // In a second context, make textures until one carries the same number.
    SDL_Window* w = SDL_CreateWindow("second", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(w, nullptr);
    // The new context is current from here on, so the textures made in the loop get their names
    // from it, not from the main context.
    SDL_GLContext second = SDL_GL_CreateContext(w);
    ASSERT_NE(second, nullptr);
    std::vector<kiln::Texture> orphans;
    // The empty check comes first because back() needs an element. If name is 7 and the second
    // context counts up from 1, the loop ends after seven textures. The limit of 100000 stops it
    // should the numbers never get that far.
    while (orphans.empty() || (orphans.back().glId() < name && orphans.size() < 100000)) {
        orphans.push_back(kiln::createTexture(1, 1, solid(1, 1, 0, 0, 0, 0)));
    }
    ASSERT_EQ(orphans.back().glId(), name) << "the second context skipped the number";
    SDL_GL_DeleteContext(second);
    SDL_DestroyWindow(w);
    // Deleting the current context leaves none current. The main one must be back before the
    // handles are dropped, or a wrong deletion could not reach the live texture and the test would
    // prove nothing.
    ASSERT_EQ(SDL_GL_MakeCurrent(mainWindow, mainContext), 0);

    orphans.clear(); // their context is gone: they must free nothing here
    EXPECT_TRUE(glIsTexture(name)) << "an orphan freed a name of the live context";
}

} // namespace

namespace {

// A w x h texture, transparent but for a patterned island of iw x ih texels
// with its top-left texel at (ix, iy).
kiln::Texture island(int w, int h, int ix, int iy, int iw, int ih) {
    // Zero fill makes every texel transparent black, and the loops then overwrite only the island.
    // The caller must keep the island inside the texture, as the index is not checked.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
    for (int y = 0; y < ih; ++y)
        for (int x = 0; x < iw; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(iy + y) * w + (ix + x)) * 4];
            // Each channel changes with the position, so a shifted, mirrored or stretched island
            // gives other pixels. For the 4 by 3 island used here the values stay in a byte: blue
            // peaks at 90 + 30 * 5 = 240 and alpha at 120 + 75 + 20 = 215.
            p[0] = static_cast<std::uint8_t>(40 + 50 * x);
            p[1] = static_cast<std::uint8_t>(200 - 40 * y);
            p[2] = static_cast<std::uint8_t>(90 + 30 * (x + y));
            p[3] = static_cast<std::uint8_t>(120 + 25 * x + 10 * y);
        }
    return kiln::createTexture(w, h, px);
}

// Draws one texture on a fresh 96 by 96 canvas and returns its RGBA bytes. The position is in
// texture units: it is scaled first, then turned, then moved to the canvas centre, so the same
// offset means the same texel place at any scale. The tint's alpha of 0.9 makes the result depend
// on blending as well.
std::vector<std::uint8_t> drawnAlone(const kiln::Texture& t, glm::vec2 at, float scale, float degrees) {
    Canvas canvas(96, 96);
    gfx::clear({0.25f, 0.5f, 0.75f, 1.0f});
    gfx::pushModelView();
    gfx::translate(48.0f, 48.0f);
    gfx::rotate(degrees);
    gfx::scale(scale, scale);
    gfx::color(1.0f, 1.0f, 1.0f, 0.9f);
    gfx::draw(t, at);
    gfx::popModelView();
    canvas.read();
    return canvas.rgba();
}

} // namespace

// Only the part of a texture that can show is drawn, and the picture is the
// same: an island in a wide transparent texture looks as the same island
// with a one-texel transparent border drawn in its place, filtered fringe
// included, enlarged and turned; the background elsewhere is untouched.
TEST_F(TextureTest, TransparentMarginsDrawNothingAndChangeNothing) {
    // Both textures hold the same 4 by 3 pattern. The tight one keeps a one-texel border because
    // linear filtering blends the island's edge with its transparent neighbours; without it the
    // edge would be clamped and look different.
    const kiln::Texture wide = island(32, 24, 10, 7, 4, 3);
    const kiln::Texture tight = island(6, 5, 1, 1, 4, 3);
    struct Case {
        float scale, degrees;
    };
    for (const Case& c : {Case{1.0f, 0.0f}, Case{4.0f, 0.0f}, Case{3.5f, 180.0f}, Case{2.75f, 30.0f}}) {
        SCOPED_TRACE(c.degrees);
        SCOPED_TRACE(c.scale);
        // The island's top-left texel at the same place: (-12, -9) + (10, 7) = (-2, -2) = (-3, -3) + (1, 1).
        const std::vector<std::uint8_t> a = drawnAlone(wide, {-12.0f, -9.0f}, c.scale, c.degrees);
        const std::vector<std::uint8_t> b = drawnAlone(tight, {-3.0f, -3.0f}, c.scale, c.degrees);
        ASSERT_EQ(a.size(), b.size());
        int most = 0, changed = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Keeps the largest difference of any channel over the whole canvas, so a stray pixel
            // far from the island counts too.
            most = std::max(most, std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i])));
            // Tests each pixel once, at its first byte, against the background 0.25, 0.5, 0.75 in
            // bytes: 64, 128, 191. Two blank pictures would also match each other, so at least one
            // pixel has to differ from it.
            changed += (i % 4 == 0 && (a[i] != 64 || a[i + 1] != 128 || a[i + 2] != 191)) ? 1 : 0;
        }
        EXPECT_LE(most, 1);
        EXPECT_GT(changed, 0) << "the island was not drawn";
    }

    // The filtered fringe is there: enlarged four times, the island's left
    // edge is at x = 48 - 2 * 4 = 40, and the pixel left of it (its centre
    // an eighth of a texel outside) blends in the island's first column.
    const std::vector<std::uint8_t> big = drawnAlone(wide, {-12.0f, -9.0f}, 4.0f, 0.0f);
    // Picks row 44, which crosses the island, at column 39 and four pixels further left at column
    // 35. The centre of column 35 is (40 - 35.5) / 4 = 1.125 texels outside the island, beyond the
    // reach of linear filtering, so it shows pure background.
    const std::size_t fringe = (static_cast<std::size_t>(44) * 96 + 39) * 4, outside = fringe - 4 * 4;
    EXPECT_NE(big[fringe + 1], big[outside + 1]) << "no fringe left of the island";

    // A texture with nothing that can show is not drawn at all.
    Canvas canvas(16, 16);
    // The 64 bytes are 4 * 4 texels of four channels. Such a texture is still a valid handle; it
    // just yields no quad.
    const kiln::Texture clear = kiln::createTexture(4, 4, std::vector<std::uint8_t>(64, 0));
    ASSERT_TRUE(clear);
    gfx::resetFrameStats();
    gfx::draw(clear, {2.0f, 2.0f});
    // Flushing sends whatever is waiting, so a count of zero means that nothing was queued, not
    // that it was still pending.
    gfx::flush();
    EXPECT_EQ(gfx::frameStats().drawCalls, 0);
}

// A white image keeps only its alpha, in 8 bits, and still draws white with
// that alpha; an image with any other colour keeps every channel.
TEST_F(TextureTest, WhiteImagesKeepTheirAlphaAloneAndDrawTheSame) {
    struct Case {
        const char* name;
        bool sixteen;
        std::uint16_t red; // of every texel, in the image's own range
        GLint format;
    };
    for (const Case& c :
         {Case{"white, 8 bits", false, 0xff, GL_R8}, Case{"white, 16 bits", true, 0xffff, GL_R8},
          Case{"almost white, 8 bits", false, 0xfe, GL_RGBA}, Case{"almost white, 16 bits", true, 0xfefe, GL_RGBA},
          Case{"white once in 8 bits, 16 bits", true, 0xfffe, GL_R8}}) {
        SCOPED_TRACE(c.name);
        // An alpha ramp across the image, one step a texel.
        const int w = 16, h = 2;
        std::vector<std::uint8_t> png;
        if (c.sixteen) {
            std::vector<std::uint16_t> px;
            for (int i = 0; i < w * h; ++i)
                px.insert(px.end(), {c.red, 0xffff, 0xffff, static_cast<std::uint16_t>((i % w) * 4369)});
            png = kiln::encodePng(w, h, 16, px);
        } else {
            std::vector<std::uint8_t> px;
            for (int i = 0; i < w * h; ++i)
                px.insert(px.end(),
                          {static_cast<std::uint8_t>(c.red), 0xff, 0xff, static_cast<std::uint8_t>((i % w) * 17)});
            png = kiln::encodePng(w, h, px);
        }
        const kiln::Resource table[] = {{"IMAGE", 202, png.data(), png.size()}};
        kiln::setResourceTable(table);
        const kiln::Texture tex = kiln::loadTextureResource(202, "IMAGE");
        ASSERT_TRUE(tex);
        glBindTexture(GL_TEXTURE_2D, tex.glId());
        GLint format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(format, c.format);

        Canvas canvas(w, h);
        gfx::clear({0, 0, 0, 1});
        gfx::color(1.0f, 0.5f, 0.25f, 1.0f);
        gfx::draw(tex, {0, 0});
        canvas.read();
        for (int x = 0; x < w; ++x) {
            const float alpha = static_cast<float>(x) / 15.0f;
            const kiln::test::Pixel p = canvas.at(x, 1);
            EXPECT_NEAR(p.r, 255.0f * alpha, 1.0f) << x;
            EXPECT_NEAR(p.g, 127.5f * alpha, 1.0f) << x;
            EXPECT_NEAR(p.b, 63.75f * alpha, 1.0f) << x;
        }
    }
}
