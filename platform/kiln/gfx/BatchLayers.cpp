// BatchLayers: the batch's tiled layers: the backdrop a clear leaves, each
// pass drawn by its plan (rectangles, sprite copies, the general way), the
// sprites' atlases and the cache of a still pass.
//
// Sections: [backdrop] [layers] [steps] [atlases] [cache]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <glm/gtc/type_ptr.hpp>

#include "platform/kiln/core/StartupTrace.h"
#include "platform/kiln/gfx/Batch.h"
#include "platform/kiln/gfx/GlPlatform.h"
#include "platform/kiln/gfx/SpriteAtlas.h"
#include "platform/kiln/gfx/TextureImpl.h"

namespace kiln::gfx::detail {
namespace {

Vertex vertexAt(float x, float y, float u, float v, const glm::vec4& c) {
    Vertex q{};
    q.x = x;
    q.y = y;
    q.u = u;
    q.v = v;
    q.r = c.r;
    q.g = c.g;
    q.b = c.b;
    q.a = c.a;
    q.mode = static_cast<std::uint8_t>(Mode::Texture);
    q.slot = 0;
    return q;
}

// The four corners of a rectangle, as the quad pattern takes them.
void pushRect(std::vector<Vertex>& out, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
              const glm::vec4& c) {
    out.push_back(vertexAt(x0, y0, u0, v0, c));
    out.push_back(vertexAt(x1, y0, u1, v0, c));
    out.push_back(vertexAt(x1, y1, u1, v1, c));
    out.push_back(vertexAt(x0, y1, u0, v1, c));
}

void blendKit() { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }

} // namespace

// -- [backdrop] -----------------------------------------------------------------
void Batch::cleared(const glm::vec4& colour) {
    // clear() submitted the batch before the clear itself.
    backdropKnown_ = false;
    // A scissored clear leaves the rest as it was.
    if (!ensureGl() || glIsEnabled(GL_SCISSOR_TEST)) return;
    GLint fbo = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
    backdrop_ = glm::clamp(colour, glm::vec4(0.0f), glm::vec4(1.0f)); // as the clear stores it
    backdropFbo_ = static_cast<unsigned>(fbo);
    backdropKnown_ = true;
}

bool Batch::backdropCovers() {
    if (!backdropKnown_ || !isCurrent(glContext_)) return false;
    GLint fbo = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
    return static_cast<unsigned>(fbo) == backdropFbo_;
}

// -- [layers] -------------------------------------------------------------------
bool operator==(const LayerPass& a, const LayerPass& b) {
    if (a.count != b.count || a.blended != b.blended) return false;
    if (a.overBackdrop != b.overBackdrop || (a.overBackdrop && a.backdrop != b.backdrop)) return false;
    for (int k = 0; k < 4; ++k)
        if (a.corners[k] != b.corners[k]) return false;
    for (int i = 0; i < a.count && i < kMaxLayers; ++i) {
        if (a.textures[i] != b.textures[i] || a.serials[i] != b.serials[i] || a.tints[i] != b.tints[i]) return false;
        for (int j = 0; j < 6; ++j)
            if (a.maps[i][j] != b.maps[i][j]) return false;
    }
    return true;
}

void Batch::drawLayers(const LayerPass& given) {
    flush();
    if (given.count <= 0 || !ensureGl()) return;
    LayerPass pass = given;
    // Over a framebuffer that still holds its clear colour the pass starts
    // from that colour.
    pass.overBackdrop = pass.blended && backdropCovers();
    pass.backdrop = pass.overBackdrop ? backdrop_ : glm::vec4(0.0f);
    LayerKey key;
    key.pass = pass;
    key.projection = projection_;
    glGetIntegerv(GL_VIEWPORT, key.viewport);

    // Drawn directly the first time; composed into the cache the second
    // time in a row; copied from it after that.
    const bool same = haveLastLayers_ && key == lastLayers_;
    if (!same) {
        lastLayers_ = key;
        haveLastLayers_ = true;
        layersCached_ = false;
    } else if (!layersCached_) {
        layersCached_ = composeLayers(key);
    }

    if (layersCached_) {
        // The cache holds the finished pixels over the backdrop, or the
        // premultiplied composition.
        if (pass.overBackdrop)
            glDisable(GL_BLEND);
        else if (pass.blended)
            glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        useProgram(program(kCopyProgram));
        scratch_.clear();
        const glm::mat4& p = projection_;
        for (const glm::vec2& c : pass.corners) {
            // The cache was drawn with the same projection: its texture
            // coordinates are the corner's normalised device ones.
            const glm::vec4 ndc = p * glm::vec4(c, 0.0f, 1.0f);
            scratch_.push_back(vertexAt(c.x, c.y, (ndc.x + 1.0f) / 2.0f, (ndc.y + 1.0f) / 2.0f, glm::vec4(1.0f)));
        }
        const int baseVertex = upload(scratch_.data(), 4);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, layerTexture_);
        drawTraced("layer copy", 1, baseVertex);
        ++drawCalls_;
        vertices_ += 4;
    } else {
        drawPlanned(pass, key.viewport[2], key.viewport[3]);
    }
    // The kit's blending, as it was.
    if (pass.blended) {
        glEnable(GL_BLEND);
        blendKit();
    }
    backdropKnown_ = false;
}

// -- [steps] --------------------------------------------------------------------
void Batch::blendFor(const LayerPass& pass, bool opaque) {
    if (!pass.blended) return; // the kit's blending is off: it stays so
    if (opaque) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
}

void Batch::drawPlanned(const LayerPass& pass, int viewportWidth, int viewportHeight) {
    passUse_ = atlasUse_;
    const Screen screen = screenOf(projection_, viewportWidth, viewportHeight);
    planLayers(pass, screen, layersByContent_, maxTextureSize_, plan_);
    for (int s = 0; s < plan_.count; ++s) {
        const PlanStep& step = plan_.steps[static_cast<std::size_t>(s)];
        switch (step.kind) {
            case PlanStep::Kind::Rects:
                blendFor(pass, step.opaque);
                drawRects(step, screen);
                break;
            case PlanStep::Kind::Copies:
                if (!drawCopies(pass, step, screen)) {
                    blendFor(pass, false);
                    drawGeneral(pass, step.firstLayer, step.layerCount, false);
                }
                break;
            case PlanStep::Kind::General:
                blendFor(pass, step.opaque);
                drawGeneral(pass, step.firstLayer, step.layerCount, step.opaque);
                break;
        }
    }
}

void Batch::drawGeneral(const LayerPass& pass, int first, int count, bool opaque) {
    LayerPass sub = pass;
    sub.count = count;
    for (int i = 0; i < count; ++i) {
        const int from = first + i;
        sub.textures[i] = pass.textures[from];
        sub.serials[i] = pass.serials[from];
        sub.sources[i] = pass.sources[from];
        sub.tints[i] = pass.tints[from];
        std::copy(pass.maps[from], pass.maps[from] + 6, sub.maps[i]);
    }
    sub.overBackdrop = opaque;
    drawLayerQuad(sub);
    ++drawCalls_;
    vertices_ += 4;
}

void Batch::drawRects(const PlanStep& step, const Screen& screen) {
    if (step.rects.empty()) return;
    scratch_.clear();
    for (const SolidRect& r : step.rects) {
        const glm::vec4 c(r.colour[0] / 255.0f, r.colour[1] / 255.0f, r.colour[2] / 255.0f, r.colour[3] / 255.0f);
        pushRect(scratch_, static_cast<float>(screen.unitX(r.x0)), static_cast<float>(screen.unitY(r.y0)),
                 static_cast<float>(screen.unitX(r.x1)), static_cast<float>(screen.unitY(r.y1)), 0, 0, 0, 0, c);
    }
    useProgram(program(kSolidProgram));
    const int quads = static_cast<int>(step.rects.size());
    const int baseVertex = upload(scratch_.data(), quads * 4);
    drawTraced("solid-rectangle", quads, baseVertex);
    ++drawCalls_;
    vertices_ += quads * 4;
}

bool Batch::drawCopies(const LayerPass& pass, const PlanStep& step, const Screen& screen) {
    if (step.copies.empty()) return true;
    Atlas* atlas = atlasFor(step.atlas);
    if (!atlas) return false;
    // Each sprite is worked out the first time a copy needs it: a still
    // view needs one place down, a scrolling one fills them in as it goes.
    for (const SpriteCopy& c : step.copies) {
        const int sprite = atlas->spec.spriteOf(c.placeX, c.placeY);
        if (sprite < 0) return false; // cannot happen: atlasFor holds every place asked for
        if (!atlas->made.test(static_cast<std::size_t>(sprite))) makeSprite(*atlas, sprite);
    }
    blendFor(pass, false);
    const AtlasSpec& a = atlas->spec;
    const float aw = static_cast<float>(a.width()), ah = static_cast<float>(a.height());
    scratch_.clear();
    for (const SpriteCopy& c : step.copies) {
        const int sprite = a.spriteOf(c.placeX, c.placeY);
        if (sprite < 0) return false; // cannot happen: atlasFor holds every place asked for
        const int u0 = a.spriteU(sprite) + c.cutX, v0 = a.spriteV(sprite) + c.cutY;
        const int u1 = u0 + (c.x1 - c.x0), v1 = v0 + (c.y1 - c.y0);
        pushRect(scratch_, static_cast<float>(screen.unitX(c.x0)), static_cast<float>(screen.unitY(c.y0)),
                 static_cast<float>(screen.unitX(c.x1)), static_cast<float>(screen.unitY(c.y1)),
                 static_cast<float>(u0) / aw, static_cast<float>(v0) / ah, static_cast<float>(u1) / aw,
                 static_cast<float>(v1) / ah, glm::vec4(1.0f));
    }
    useProgram(program(kCopyProgram));
    const int quads = static_cast<int>(step.copies.size());
    const int baseVertex = upload(scratch_.data(), quads * 4);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas->texture);
    drawTraced("sprite copy", quads, baseVertex);
    ++drawCalls_;
    vertices_ += quads * 4;
    return true;
}

void Batch::drawLayerQuad(const LayerPass& pass) {
    const int count = std::min(pass.count, kMaxLayers);
    LayerProgram& lp = layerProgram(pass);
    useProgram(lp.program);
    float offsets[kMaxLayers][2] = {};
    for (int i = 0; i < count; ++i) {
        offsets[i][0] = pass.maps[i][4];
        offsets[i][1] = pass.maps[i][5];
    }
    glUniform2fv(lp.offset, count, &offsets[0][0]);

    // The vertices carry their window position as texture coordinates.
    Vertex quad[4];
    for (int k = 0; k < 4; ++k) {
        const glm::vec2 c = pass.corners[k];
        quad[k] = vertexAt(c.x, c.y, c.x, c.y, glm::vec4(1.0f));
    }
    const int baseVertex = upload(quad, 4);
    for (int i = 0; i < count; ++i) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_2D, pass.textures[i]);
    }
    drawTraced("tiled-layer", 1, baseVertex);
}

// -- [atlases] ------------------------------------------------------------------
long Batch::atlasBytes() const {
    long bytes = 0;
    for (const Atlas& a : atlases_)
        if (a.texture != 0 && a.lastUse > passUse_) bytes += a.spec.bytes();
    return bytes;
}

void Batch::freeAtlas(Atlas& a) {
    if (a.texture != 0) glDeleteTextures(1, &a.texture);
    a = Atlas{};
}

Batch::Atlas* Batch::atlasFor(const AtlasSpec& wanted) {
    ++atlasUse_;
    bool moved = false; // the same sprites are here, at other places across
    for (Atlas& a : atlases_) {
        if (a.texture == 0 || !a.spec.sameSprites(wanted)) continue;
        if (a.spec.holdsPlacesOf(wanted)) {
            a.lastUse = atlasUse_;
            return &a;
        }
        moved = true;
    }
    AtlasSpec spec = wanted;
    if (moved) {
        // The view's columns moved to other places: from now on every place
        // across, so that they find theirs wherever they go.
        const AtlasSpec every = withEveryPlaceAcross(wanted, maxTextureSize_);
        if (every.columns > 0) spec = every;
    }
    // Same sprites at other places go first, then the least recently used.
    Atlas* slot = &atlases_[0];
    for (Atlas& a : atlases_) {
        if (a.texture != 0 && a.spec.sameSprites(wanted)) {
            slot = &a;
            break;
        }
        if (a.texture == 0) {
            slot = &a;
            break;
        }
        if (a.lastUse < slot->lastUse) slot = &a;
    }
    freeAtlas(*slot);
    slot->spec = spec;
    slot->lastUse = atlasUse_;
    if (!makeAtlas(*slot)) {
        freeAtlas(*slot);
        return nullptr;
    }
    return slot;
}

// An atlas texture, sampled nearest, in the layout the copies read fastest;
// its sprites come later.
bool Batch::makeAtlas(Atlas& atlas) {
    const AtlasSpec& a = atlas.spec;
    const int w = a.width(), h = a.height();
    if (w <= 0 || h <= 0 || a.form == nullptr) return false;
    glGenTextures(1, &atlas.texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas.texture);
    shapeTarget(w, h);
    atlas.made.reset();
    if (startupTraceOn()) {
        char line[128];
        std::snprintf(line, sizeof line, "sprite atlas made: %dx%d, %d sprites of %dx%d, %ld bytes", w, h, a.sprites(),
                      a.spriteWidth, a.spriteHeight, a.bytes());
        startupMark(line);
    }
    return true;
}

// One sprite worked out on the CPU (SpriteAtlas.h) and put in its place;
// the atlas's top row is the texture's first.
void Batch::makeSprite(Atlas& atlas, int sprite) {
    const auto t0 = std::chrono::steady_clock::now();
    const AtlasSpec& a = atlas.spec;
    renderSprite(a, *a.form, sprite, spritePixels_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas.texture);
    texSubImageRgba(a.spriteU(sprite), a.spriteV(sprite), a.spriteWidth, a.spriteHeight, spritePixels_.data());
    atlas.made.set(static_cast<std::size_t>(sprite));
    if (startupTraceOn()) {
        char line[96];
        std::snprintf(line, sizeof line, "sprite %d of %d made: %.2f ms", sprite, a.sprites(),
                      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        startupMark(line);
    }
}

// -- [cache] --------------------------------------------------------------------
// Draws the pass by its plan into the cache texture, cleared to the
// backdrop the pass starts from (the clear colour, or nothing): it then holds
// the finished pixels, or the premultiplied composition; with the kit's
// blending off, the last layer.
bool Batch::composeLayers(const LayerKey& key) {
    const int w = key.viewport[2], h = key.viewport[3];
    if (cacheBroken_ || w <= 0 || h <= 0) return false;
    GLint drawFbo = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
    if (layerFbo_ == 0) {
        glGenFramebuffers(1, &layerFbo_);
        glGenTextures(1, &layerTexture_);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, layerTexture_);
    if (w != layerW_ || h != layerH_) {
        shapeTarget(w, h);
        layerW_ = w;
        layerH_ = h;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, layerFbo_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layerTexture_, 0);
    const bool complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // The same projection over a viewport of the same size at the corner.
        glViewport(0, 0, w, h);
        const glm::vec4 under = key.pass.overBackdrop ? key.pass.backdrop : glm::vec4(0.0f);
        glClearColor(under.r, under.g, under.b, under.a);
        glClear(GL_COLOR_BUFFER_BIT);
        // The frame's statistics count what reaches its framebuffer: the
        // copy, not the composing, which happens once.
        const int calls = drawCalls_, vertices = vertices_;
        drawPlanned(key.pass, w, h);
        drawCalls_ = calls;
        vertices_ = vertices;
        glViewport(key.viewport[0], key.viewport[1], w, h);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
    if (!complete) cacheBroken_ = true;
    return complete;
}

} // namespace kiln::gfx::detail
