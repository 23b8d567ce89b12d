// Batch: the one streaming vertex buffer behind every draw of Gfx.h.
//
// Every primitive is a quad of four vertices already in window units (the
// CPU has applied the model-view matrix); the projection is a uniform. A
// vertex carries a mode telling the fragment shader what the quad is:
//   Texture  texel of the vertex's texture slot times the colour
//   Disc     filled circle: local coordinates in radius units, the edge
//            anti-aliased over one screen pixel from the distance's gradient
//   Ring     circle outline: a ring about one screen pixel wide on the rim
//   Line     local y is the signed distance across the line in pixels
// A batch holds either shapes or textured quads (glyphs included) of one
// kind of texture (format, swizzle, power-of-two sides). Up to kMaxSlots
// textures are bound at once (fewer if the GL offers fewer units), and the
// batch is drawn by a program with just enough samplers for the slots it
// uses. The batch is submitted when it changes between shapes and textures
// or to another kind of texture, when a new texture finds no free slot, when
// the buffer is full, when GL state changes (projection, viewport, blending,
// clear) and at flush().
//
// Tiled layers are not batched: drawLayers() (BatchLayers.cpp) submits what
// is pending, then draws each layer by what its picture holds (LayerPlan.h):
// rows of one colour as rectangles of one colour, by a program that writes
// its vertices' colour and nothing else; sparse cells as 1:1 copies of a
// sprite rendered into an atlas, by a program that copies its texture,
// nearest, untinted; the rest the general way, one quad over the viewport
// with a program written for its layers' shape (LayerShader.h) that samples
// every one of them for each pixel and composes them. The two small
// programs are the kind a software rasteriser (Mesa's llvmpipe) runs on its
// fast paths, into the window's 8-bit BGRA framebuffer: a fill, and an 8-bit
// SIMD blend of a BGRA texture. A pass drawn twice in a row with nothing
// changed (the title screen's resting background) is composed once more
// into a BGRA texture of the viewport's size, and from then on that texture
// is copied, by the same copy program, until the pass changes.
//
// Between a clear and the next draw the framebuffer is known to hold the
// clear colour. A blended layer pass drawn then (a game's background, the
// first thing in its frame) starts over that colour: its first layer is
// composed over it and written with blending off (rows then become plain
// fills), and a cached pass is copied without blending.
//
// Shader sources carry no #version line: versioned() puts it in front, so
// that a platform with another GLSL dialect changes one line.
//
// Sections: [vertex] [batch] [stats]
#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/kiln/gfx/GlContext.h"
#include "platform/kiln/gfx/LayerPass.h"
#include "platform/kiln/gfx/LayerPlan.h"
#include "platform/kiln/gfx/Texture.h"

namespace kiln::gfx::detail {

// -- [vertex] -------------------------------------------------------------------
enum class Mode : std::uint8_t { Texture = 0, Disc = 1, Ring = 2, Line = 3 };

struct Vertex {
    float x, y;        // window units (after the model-view matrix)
    float u, v;        // texture coordinates, or local shape coordinates
    float r, g, b, a;  // colour
    std::uint8_t mode; // Mode
    std::uint8_t slot; // texture slot for Mode::Texture
    std::uint8_t pad0 = 0, pad1 = 0;
};
static_assert(sizeof(Vertex) == 36, "the vertex layout is fixed by the attribute pointers");

// The GLSL version line for this platform, then the body.
std::string versioned(const char* body);

// Draws `quads` quads from `firstVertex` (GlPlatform.h's drawQuads); with the
// start-up trace on, a draw that takes a while (the driver compiling the
// program's code for the state at hand) gets a line naming the program.
void drawTraced(const char* program, int quads, int firstVertex);

// -- [batch] --------------------------------------------------------------------
class Batch {
public:
    static constexpr int kMaxSlots = 16;
    static constexpr int kMaxQuads = 16384;

    static Batch& instance();

    // Room for one quad whose texture is `texture` (0 for shapes). Submits the
    // batch first when it is full, changes between shapes and textures, or
    // the texture needs a slot and none is free, or is of another kind than
    // the batch's (format, swizzle, power-of-two sides: see samplingKey()), or
    // taking one would make a large batch sample more textures per fragment
    // than it is worth (`pixels`: the quad's area on screen, roughly).
    // Writes the slot into `slot`; the four vertices go to the pointer.
    Vertex* quad(unsigned texture, std::uint8_t& slot, float pixels = 0.0f);

    // A texture drawn 1:1 onto whole pixels, upright, tinted white with
    // alpha `alpha`, with the kit's blending: the GL name of its picture
    // premultiplied by that alpha, for copyQuad(); 0 while there is none
    // (draw it the usual way). The copy is made (with the kit's own texture
    // program, which samples each texel at its centre) the second time in a
    // row that the texture is asked for with the same alpha, so that an
    // alpha that changes from frame to frame never makes one.
    unsigned copyOf(Texture::Impl& texture, float alpha);
    // Room for one quad copying `copy` (from copyOf) 1:1, by the program a
    // software rasteriser runs as an 8-bit SIMD blit: a batch of its own
    // for each copy texture, blended as premultiplied colour.
    Vertex* copyQuad(unsigned copy);

    // Submits what is batched (nothing happens when the batch is empty).
    void flush();
    // A texture is about to be deleted: a pending batch that uses it is
    // submitted first so that it never binds a deleted name.
    void textureDeleted(unsigned texture);

    // Submits what is pending, then draws the layers (see above).
    void drawLayers(const LayerPass& pass);
    // False: every pass is drawn the general way, as one quad sampling every
    // layer (the way to compare the others against).
    void setLayersByContent(bool byContent) { layersByContent_ = byContent; }

    void setProjection(const glm::mat4& projection);
    // The framebuffer bound for drawing was just cleared to `colour`;
    // forgetBackdrop() says it may now hold anything (see [backdrop]).
    void cleared(const glm::vec4& colour);
    void forgetBackdrop() { backdropKnown_ = false; }
    const glm::mat4& projection() const { return projection_; }

    // Frees the batch's GL objects in the current context and forgets
    // everything pending; the app layer calls it before deleting the context.
    void releaseContext();

    // -- [stats] --
    int drawCalls() const { return drawCalls_; }
    int vertices() const { return vertices_; }
    int copies() const { return copies_; }
    void resetStats() {
        drawCalls_ = 0;
        vertices_ = 0;
        copies_ = 0;
    }
    // Texture slots the current context offers the batch (1..kMaxSlots).
    int slotCount();
    // The bytes of the sprite atlases the last pass of tiled layers copied
    // from (others may be kept for views drawn before).
    long atlasBytes() const;

private:
    struct Program {
        unsigned id = 0;
        int projection = -1;
        glm::mat4 uploaded{0.0f}; // the projection the uniform holds
        bool hasUploaded = false;
    };
    Batch();
    bool ensureGl(); // makes the buffers for this context
    void link(Program& p, const std::string& fragmentShader);
    Program& program(int index);                   // compiled on first use
    void useProgram(Program& p);                   // binds it and uploads the projection if it changed
    int upload(const Vertex* vertices, int count); // into the ring; returns the base vertex
    void destroyGl();
    // Makes the bound texture a width x height target to render into and
    // copy from 1:1: one level, sampled nearest, clamped at its edges.
    static void shapeTarget(int width, int height);

    std::vector<Vertex> pending_;
    std::array<unsigned, kMaxSlots> slots_{};
    int usedSlots_ = 0;
    // What a texture's sampling code depends on (its format, swizzle and
    // whether each side is a power of two), by GL name: a batch takes
    // textures of one such kind (see samplingKey()). Forgotten when the name
    // is deleted.
    std::unordered_map<unsigned, std::uint32_t> samplingKeys_;
    std::uint32_t samplingKey(unsigned texture, int unit);
    ContextTag pendingContext_{};  // the context the pending vertices were made for
    bool pendingTextured_ = false; // the pending batch is of textured quads
    bool pendingCopies_ = false;   // ... of 1:1 copies of slots_[0] (see copyQuad())
    unsigned copyFbo_ = 0;         // renders the premultiplied pictures
    double pendingPixels_ = 0;     // screen area of the pending textured quads

    glm::mat4 projection_{1.0f};

    ContextTag glContext_{}; // the context the GL objects below belong to
    // Program 0 draws shapes, 1..5 textures from 1..16 slots; then:
    static constexpr int kCopyProgram = 6;  // its texture, nearest and untinted
    static constexpr int kSolidProgram = 7; // its vertices' colour
    std::array<Program, 8> programs_{};
    // Tiled-layer programs, one per pass shape (see LayerShader.h).
    struct LayerProgram {
        Program program;
        LayerShape shape;
        int offset = -1; // uniform: the maps' offsets
        std::uint64_t lastUse = 0;
    };
    static constexpr int kLayerPrograms = 4;
    std::array<LayerProgram, kLayerPrograms> layerPrograms_{};
    std::uint64_t layerUse_ = 0;
    LayerProgram& layerProgram(const LayerPass& pass); // compiled on first use of its shape

    // The last pass drawn, and the composed picture of it (see [layers]).
    struct LayerKey {
        LayerPass pass;
        glm::mat4 projection{0.0f};
        int viewport[4] = {0, 0, 0, 0};
        bool operator==(const LayerKey& o) const {
            return pass == o.pass && projection == o.projection && viewport[0] == o.viewport[0] &&
                   viewport[1] == o.viewport[1] && viewport[2] == o.viewport[2] && viewport[3] == o.viewport[3];
        }
    };
    void drawLayerQuad(const LayerPass& pass); // the layer program over the pass's corners
    bool backdropCovers();                     // the bound framebuffer still holds the clear colour
    bool composeLayers(const LayerKey& key);   // into the cache; false when it cannot be had
    // The pass by its plan, into the bound framebuffer of this viewport size.
    void drawPlanned(const LayerPass& pass, int viewportWidth, int viewportHeight);
    void drawGeneral(const LayerPass& pass, int first, int count, bool opaque);
    void drawRects(const PlanStep& step, const Screen& screen);
    bool drawCopies(const LayerPass& pass, const PlanStep& step, const Screen& screen); // false: no atlas to be had
    // Blending for a step: off, or for premultiplied colour.
    void blendFor(const LayerPass& pass, bool opaque);
    // Sprites of cells layers, rendered for the views they were drawn in.
    struct Atlas {
        AtlasSpec spec;
        unsigned texture = 0;
        std::uint64_t lastUse = 0;
        std::bitset<kMaxPhases * kMaxPhases> made; // the sprites worked out and uploaded so far
    };
    static constexpr int kAtlases = 4;
    std::array<Atlas, kAtlases> atlases_{};
    std::uint64_t atlasUse_ = 0;
    std::uint64_t passUse_ = 0; // atlasUse_ when the last pass began
    int maxTextureSize_ = 0;
    Atlas* atlasFor(const AtlasSpec& spec); // made on first use; null when it cannot be
    bool makeAtlas(Atlas& atlas);           // its texture, no sprites yet
    void makeSprite(Atlas& atlas, int sprite);
    std::vector<std::uint8_t> spritePixels_;
    void freeAtlas(Atlas& atlas);
    LayerPlan plan_;              // the plan of the pass being drawn, its vectors kept
    std::vector<Vertex> scratch_; // the quads of a step
    bool layersByContent_ = true;
    LayerKey lastLayers_{};
    bool haveLastLayers_ = false;
    bool layersCached_ = false; // layerTexture_ holds lastLayers_
    bool cacheBroken_ = false;  // this context cannot render into the cache
    // What the last clear left in the framebuffer, until the next draw.
    glm::vec4 backdrop_{0.0f};
    unsigned backdropFbo_ = 0;
    bool backdropKnown_ = false;
    unsigned layerFbo_ = 0, layerTexture_ = 0;
    int layerW_ = 0, layerH_ = 0;
    unsigned vertexShader_ = 0; // compiled once, attached to every program
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
    bool vboStore_ = false; // the vertex buffer has its store
    int vboCursor_ = 0;     // first free vertex in it
    int slotCount_ = 0;

    int drawCalls_ = 0;
    int vertices_ = 0;
    int copies_ = 0;
};

} // namespace kiln::gfx::detail
