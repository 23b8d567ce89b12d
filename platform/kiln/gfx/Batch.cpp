// Batch: the streaming vertex buffer, its programs and the texture slots
// behind every draw of Gfx.h. The tiled layers are drawn in BatchLayers.cpp.
//
// Sections: [shaders] [gl objects] [batching] [submit]
#include "platform/kiln/gfx/Batch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include <glm/common.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/kiln/gfx/GlPlatform.h"
#include "platform/kiln/gfx/LayerShader.h"
#include "platform/kiln/core/Console.h"
#include "platform/kiln/core/StartupTrace.h"

namespace kiln::gfx::detail {
namespace {

// -- [shaders] ------------------------------------------------------------------
const char* kVertexShader = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in uvec2 aModeSlot;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
flat out uint vMode;
flat out uint vSlot;
void main() {
    gl_Position = uProjection * vec4(aPos, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
    vMode = aModeSlot.x;
    vSlot = aModeSlot.y;
}
)";

// Shapes: coverage from the local coordinates, no texture at all.
const char* kShapeFragmentShader = R"(
in vec2 vUv;
in vec4 vColor;
flat in uint vMode;
out vec4 fragColor;
void main() {
    float d = length(vUv);
    float grad = length(vec2(dFdx(d), dFdy(d)));   // radius units per pixel
    float px = 1.0 / max(grad, 1e-6);               // pixels per radius unit
    float fade = clamp(px, 0.0, 1.0);               // discs below a pixel fade out
    float coverage;
    if (vMode == 1u) {
        coverage = clamp(0.5 - (d - 1.0) * px, 0.0, 1.0) * fade;
    } else if (vMode == 2u) {
        coverage = clamp(1.0 - abs(d - 1.0) * px, 0.0, 1.0) * fade;
    } else {
        coverage = clamp(1.0 - abs(vUv.y), 0.0, 1.0);
    }
    if (coverage <= 0.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * coverage);
}
)";

// Textures: the texel of the vertex's slot times the colour. Sampler arrays
// may only be indexed by constants in GLSL 3.30, so the slot picks its
// sampler through a switch. A software rasteriser runs every case for every
// fragment, so a program exists for each power-of-two slot count and a batch
// uses the smallest that covers its textures.
std::string textureFragmentShader(int slots) {
    std::string s = R"(
in vec2 vUv;
in vec4 vColor;
flat in uint vSlot;
out vec4 fragColor;
)";
    s += "uniform sampler2D uTex[" + std::to_string(slots) + "];\n";
    if (slots == 1) {
        s += "void main() { fragColor = vColor * textureLod(uTex[0], vUv, 0.0); }\n";
        return s;
    }
    s += "vec4 texel(uint slot, vec2 uv) {\n    switch (int(slot)) {\n";
    for (int i = 0; i < slots; ++i) {
        s += "    case " + std::to_string(i) + ": return textureLod(uTex[" + std::to_string(i) + "], uv, 0.0);\n";
    }
    s += "    }\n    return vec4(1.0, 0.0, 1.0, 1.0);\n}\n";
    s += "void main() { fragColor = vColor * texel(vSlot, vUv); }\n";
    return s;
}

// A texture copied as it is: sampled, nearest, at the vertices' coordinates
// (a 1:1 copy when they map texels to pixels), not tinted. A software
// rasteriser recognises this program, a BGRA texture and blending off or for
// premultiplied colour as a blit: 8-bit SIMD copies. texelFetch or a tint
// would not be.
const char* kCopyFragmentShader = R"(
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uTex;
void main() { fragColor = texture(uTex, vUv); }
)";

// A rectangle of its vertices' one colour: to a software rasteriser a fill
// (into a BGRA framebuffer, blending off) or a constant blend.
const char* kSolidFragmentShader = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

unsigned compile(GLenum kind, const std::string& body) {
    const GLuint shader = glCreateShader(kind);
    // The version line for this platform: GL ES takes its own.
    const std::string source = shaderSource(versioned(body.c_str()));
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        kiln::console() << "kiln gfx: shader does not compile: " << log << '\n';
    }
    return shader;
}

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

void drawTraced(const char* program, int quads, int firstVertex) {
    if (!startupTraceOn()) {
        drawQuads(quads, firstVertex);
        return;
    }
    const auto t0 = std::chrono::steady_clock::now();
    drawQuads(quads, firstVertex);
    const double ms = msSince(t0);
    if (ms < 1.0) return;
    char line[96];
    std::snprintf(line, sizeof line, "draw with the %s program: %.1f ms", program, ms);
    startupMark(line);
}

std::string versioned(const char* body) { return std::string("#version 330 core\n") + body; }

Batch& Batch::instance() {
    static Batch* batch = new Batch(); // never destroyed: GL objects outlive nothing at exit
    return *batch;
}

Batch::Batch() { pending_.reserve(4096); }

// -- [gl objects] ---------------------------------------------------------------
void Batch::shapeTarget(int width, int height) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    texImageTarget(width, height);
}

bool Batch::ensureGl() {
    const ContextTag now = currentContext();
    if (now.handle == nullptr) return false;
    if (vao_ != 0 && now == glContext_) return true;
    // A different context: the names we held belong to the old one and are
    // not ours to delete here.
    programs_ = {};
    layerPrograms_ = {};
    vertexShader_ = 0;
    vao_ = vbo_ = ibo_ = 0;
    vboStore_ = false;
    vboCursor_ = 0;
    layerFbo_ = layerTexture_ = copyFbo_ = 0;
    layerW_ = layerH_ = 0;
    haveLastLayers_ = layersCached_ = cacheBroken_ = false;
    backdropKnown_ = false;
    atlases_ = {};
    glContext_ = now;
    samplingKeys_.clear(); // names of the old context

    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    maxTextureSize_ = static_cast<int>(maxSize);
    // A power of two, so that every program variant's samplers have units.
    slotCount_ = 1;
    while (slotCount_ * 2 <= std::min(static_cast<int>(units), kMaxSlots)) slotCount_ *= 2;

    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, r)));
    glEnableVertexAttribArray(3);
    glVertexAttribIPointer(3, 2, GL_UNSIGNED_BYTE, stride, reinterpret_cast<void*>(offsetof(Vertex, mode)));

    // Every primitive is a quad, so one index buffer serves every batch.
    std::vector<std::uint16_t> indices(static_cast<std::size_t>(kMaxQuads) * 6);
    for (int q = 0; q < kMaxQuads; ++q) {
        const auto b = static_cast<std::uint16_t>(q * 4);
        std::uint16_t* i = &indices[static_cast<std::size_t>(q) * 6];
        i[0] = b;
        i[1] = static_cast<std::uint16_t>(b + 1);
        i[2] = static_cast<std::uint16_t>(b + 2);
        i[3] = static_cast<std::uint16_t>(b + 2);
        i[4] = static_cast<std::uint16_t>(b + 3);
        i[5] = b;
    }
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)),
                 indices.data(), GL_STATIC_DRAW);
    return true;
}

// Links the one vertex shader with this fragment shader into p, binds it
// and looks up its projection.
void Batch::link(Program& p, const std::string& fragmentShader) {
    const auto t0 = std::chrono::steady_clock::now();
    // Every program shares the one vertex shader: it is compiled once.
    if (vertexShader_ == 0) vertexShader_ = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentShader);
    p.id = glCreateProgram();
    glAttachShader(p.id, vertexShader_);
    glAttachShader(p.id, fs);
    glLinkProgram(p.id);
    glDetachShader(p.id, vertexShader_);
    glDetachShader(p.id, fs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[2048];
        glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
        kiln::console() << "kiln gfx: shader program does not link: " << log << '\n';
    }
    glUseProgram(p.id);
    p.projection = glGetUniformLocation(p.id, "uProjection");
    if (startupTraceOn()) {
        char line[96];
        std::snprintf(line, sizeof line, "program compiled and linked (%zu-byte fragment shader): %.1f ms",
                      fragmentShader.size(), msSince(t0));
        startupMark(line);
    }
}

// Program 0 draws shapes; program k (1..5) draws textures from 2^(k-1)
// slots; kCopyProgram copies a texture, kSolidProgram fills.
Batch::Program& Batch::program(int index) {
    Program& p = programs_[static_cast<std::size_t>(index)];
    if (p.id != 0) return p;
    const bool copy = index == kCopyProgram, solid = index == kSolidProgram;
    const int slots = index == 0 || copy || solid ? 0 : 1 << (index - 1);
    link(p, index == 0 ? std::string(kShapeFragmentShader)
            : copy     ? std::string(kCopyFragmentShader)
            : solid    ? std::string(kSolidFragmentShader)
                       : textureFragmentShader(slots));
    for (int i = 0; i < slots; ++i) {
        const std::string name = "uTex[" + std::to_string(i) + "]";
        glUniform1i(glGetUniformLocation(p.id, name.c_str()), i);
    }
    if (copy) glUniform1i(glGetUniformLocation(p.id, "uTex"), 0);
    return p;
}

// The program written for this pass's shape (see LayerShader.h). The
// least recently used one makes room when all are taken.
Batch::LayerProgram& Batch::layerProgram(const LayerPass& pass) {
    const LayerShape shape = LayerShape::of(pass);
    ++layerUse_;
    for (LayerProgram& lp : layerPrograms_) {
        if (lp.program.id != 0 && lp.shape == shape) {
            lp.lastUse = layerUse_;
            return lp;
        }
    }
    LayerProgram* slot = &layerPrograms_[0];
    for (LayerProgram& lp : layerPrograms_) {
        if (lp.program.id == 0) {
            slot = &lp;
            break;
        }
        if (lp.lastUse < slot->lastUse) slot = &lp;
    }
    if (slot->program.id != 0) glDeleteProgram(slot->program.id);
    *slot = LayerProgram{};
    slot->shape = shape;
    slot->lastUse = layerUse_;
    link(slot->program, layerFragmentShader(shape));
    for (int i = 0; i < shape.count; ++i) {
        const std::string name = "uLayer[" + std::to_string(i) + "]";
        glUniform1i(glGetUniformLocation(slot->program.id, name.c_str()), i);
    }
    slot->offset = glGetUniformLocation(slot->program.id, "uOffset");
    return *slot;
}

void Batch::useProgram(Program& p) {
    glUseProgram(p.id);
    // The projection changes a few times a frame at most; a program keeps
    // its uniform between batches.
    if (!p.hasUploaded || p.uploaded != projection_) {
        glUniformMatrix4fv(p.projection, 1, GL_FALSE, glm::value_ptr(projection_));
        p.uploaded = projection_;
        p.hasUploaded = true;
    }
}

// The vertex buffer is a ring: each batch goes after the one before, and
// only when the ring is full does it get a fresh store (the old one stays
// with the draws that read it). A new store for every batch would cost the
// driver an allocation, and fresh pages, each time.
int Batch::upload(const Vertex* vertices, int count) {
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    constexpr int kRing = kMaxQuads * 4; // vertices; one batch at most
    if (!vboStore_ || vboCursor_ + count > kRing) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kRing * sizeof(Vertex)), nullptr, GL_STREAM_DRAW);
        vboStore_ = true;
        vboCursor_ = 0;
    }
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(vboCursor_ * sizeof(Vertex)),
                    static_cast<GLsizeiptr>(count * sizeof(Vertex)), vertices);
    const int base = vboCursor_;
    vboCursor_ += count;
    return base;
}

void Batch::destroyGl() {
    if (vao_ != 0 && isCurrent(glContext_)) {
        for (Program& p : programs_) {
            if (p.id) glDeleteProgram(p.id);
        }
        for (LayerProgram& lp : layerPrograms_) {
            if (lp.program.id) glDeleteProgram(lp.program.id);
        }
        if (vertexShader_) glDeleteShader(vertexShader_);
        if (layerFbo_) glDeleteFramebuffers(1, &layerFbo_);
        if (layerTexture_) glDeleteTextures(1, &layerTexture_);
        if (copyFbo_) glDeleteFramebuffers(1, &copyFbo_);
        for (Atlas& a : atlases_) freeAtlas(a);
        glDeleteBuffers(1, &vbo_);
        glDeleteBuffers(1, &ibo_);
        glDeleteVertexArrays(1, &vao_);
    }
    programs_ = {};
    layerPrograms_ = {};
    vertexShader_ = 0;
    vao_ = vbo_ = ibo_ = 0;
    vboStore_ = false;
    vboCursor_ = 0;
    layerFbo_ = layerTexture_ = copyFbo_ = 0;
    layerW_ = layerH_ = 0;
    haveLastLayers_ = layersCached_ = cacheBroken_ = false;
    backdropKnown_ = false;
    atlases_ = {};
    glContext_ = {};
    samplingKeys_.clear();
}

void Batch::releaseContext() {
    pending_.clear();
    usedSlots_ = 0;
    destroyGl();
}

int Batch::slotCount() {
    if (!ensureGl()) return 8;
    return slotCount_;
}

// -- [batching] -----------------------------------------------------------------
namespace {
// Program index for a textured batch using `slots` texture slots.
int textureProgramFor(int slots) {
    int index = 1;
    while ((1 << (index - 1)) < slots) ++index;
    return index;
}

// Where a wider program would cost more than one more draw call: screen
// pixels times extra texture fetches per pixel (a software rasteriser runs
// every sampler of the program for every fragment). On llvmpipe a draw call
// costs about as much CPU as 6000 filtered fetches (23 us against 4 ns, all
// threads counted), so large images get a batch of their own while runs of
// glyphs and small sprites still share one.
constexpr double kSplitFetches = 8.0 * 1024.0;
} // namespace

Vertex* Batch::quad(unsigned texture, std::uint8_t& slot, float pixels) {
    if (!pending_.empty() && !isCurrent(pendingContext_)) {
        // The context changed under a pending batch: its vertices and slots
        // mean nothing in the new one.
        pending_.clear();
        usedSlots_ = 0;
    }
    // A batch holds shapes or textured quads, not both: shapes then never pay
    // for texture fetches, and textured quads only for the slots they use.
    const bool textured = texture != 0;
    if (!pending_.empty() && (textured != pendingTextured_ || pendingCopies_)) flush();
    if (pending_.size() + 4 > static_cast<std::size_t>(kMaxQuads) * 4) flush();
    slot = 0;
    if (textured) {
        int found = -1;
        for (int i = 0; i < usedSlots_; ++i) {
            if (slots_[i] == texture) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            if (usedSlots_ >= slotCount()) {
                flush();
            } else if (usedSlots_ > 0) {
                const int now = 1 << (textureProgramFor(usedSlots_) - 1);
                const int wider = 1 << (textureProgramFor(usedSlots_ + 1) - 1);
                // Another kind of texture, or more samplers than the quads
                // are worth, start a batch of their own.
                if (pendingPixels_ * (wider - now) > kSplitFetches ||
                    samplingKey(texture, usedSlots_) != samplingKey(slots_[0], 0))
                    flush();
            }
            found = usedSlots_++;
            slots_[found] = texture;
        }
        slot = static_cast<std::uint8_t>(found);
    }
    if (pending_.empty()) {
        pendingContext_ = currentContext();
        pendingTextured_ = textured;
        pendingCopies_ = false;
        pendingPixels_ = 0;
    }
    pendingPixels_ += pixels;
    pending_.resize(pending_.size() + 4);
    return &pending_[pending_.size() - 4];
}

void Batch::textureDeleted(unsigned texture) {
    samplingKeys_.erase(texture); // the name may come back as another texture
    // Sprites of a picture that is gone are of no more use.
    for (Atlas& a : atlases_)
        if (a.texture != 0 && a.spec.texture == texture && isCurrent(glContext_)) freeAtlas(a);
    for (int i = 0; i < usedSlots_; ++i) {
        if (slots_[i] == texture) {
            flush();
            return;
        }
    }
}

void Batch::setProjection(const glm::mat4& projection) {
    flush();
    projection_ = projection;
}

// -- [submit] -------------------------------------------------------------------
namespace {
bool near(float a, float b) { return std::fabs(a - b) <= 1e-5f * (std::fabs(a) + std::fabs(b) + 1.0f); }

// Cuts the upright quads that reach past the viewport to it. A software
// rasteriser sends every draw holding a vertex outside the viewport down a
// much slower clipping path, and the quads of circles and images at the
// screen's edges are common. A quad is upright when its corners are
// (x0 y0) (x1 y0) (x1 y1) (x0 y1), as the drawing writes them; its
// coordinates then change evenly along x and y, so the cut corners get theirs
// by interpolation. Turned quads are left as they are, as is everything when
// the projection itself turns.
void clipToViewport(std::vector<Vertex>& vertices, const glm::mat4& projection) {
    const glm::mat4& p = projection;
    if (p[0][1] != 0.0f || p[1][0] != 0.0f || p[0][3] != 0.0f || p[1][3] != 0.0f || p[3][3] != 1.0f) return;
    if (!(p[0][0] != 0.0f) || !(p[1][1] != 0.0f)) return;
    const float xa = (-1.0f - p[3][0]) / p[0][0], xb = (1.0f - p[3][0]) / p[0][0];
    const float ya = (-1.0f - p[3][1]) / p[1][1], yb = (1.0f - p[3][1]) / p[1][1];
    const float left = std::min(xa, xb), right = std::max(xa, xb);
    const float top = std::min(ya, yb), bottom = std::max(ya, yb);
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom)) return;
    for (std::size_t i = 0; i + 4 <= vertices.size(); i += 4) {
        Vertex* q = &vertices[i];
        const float x0 = q[0].x, x1 = q[1].x, y0 = q[0].y, y1 = q[3].y;
        if (x0 >= left && x0 <= right && x1 >= left && x1 <= right && y0 >= top && y0 <= bottom && y1 >= top &&
            y1 <= bottom)
            continue; // inside
        if (q[1].y != y0 || q[2].y != y1 || q[3].x != x0 || q[2].x != x1 || x0 == x1 || y0 == y1) continue;
        if (!near(q[2].u, q[1].u + q[3].u - q[0].u) || !near(q[2].v, q[1].v + q[3].v - q[0].v)) continue;
        const float du_s = q[1].u - q[0].u, dv_s = q[1].v - q[0].v; // along x, per the whole width
        const float du_t = q[3].u - q[0].u, dv_t = q[3].v - q[0].v; // along y
        const float u0 = q[0].u, v0 = q[0].v;
        const float nx0 = std::clamp(x0, left, right), nx1 = std::clamp(x1, left, right);
        const float ny0 = std::clamp(y0, top, bottom), ny1 = std::clamp(y1, top, bottom);
        const float s0 = (nx0 - x0) / (x1 - x0), s1 = (nx1 - x0) / (x1 - x0);
        const float t0 = (ny0 - y0) / (y1 - y0), t1 = (ny1 - y0) / (y1 - y0);
        const float xs[4] = {nx0, nx1, nx1, nx0}, ys[4] = {ny0, ny0, ny1, ny1};
        const float ss[4] = {s0, s1, s1, s0}, ts[4] = {t0, t0, t1, t1};
        for (int k = 0; k < 4; ++k) {
            q[k].x = xs[k];
            q[k].y = ys[k];
            q[k].u = u0 + du_s * ss[k] + du_t * ts[k];
            q[k].v = v0 + dv_s * ss[k] + dv_t * ts[k];
        }
    }
}
} // namespace

// A software rasteriser (Mesa's llvmpipe) compiles a program's code anew for
// every combination of what is bound to its samplers, slot by slot: format,
// swizzle, power-of-two sides. So a batch takes textures of one kind only
// (see quad()): a first launch compiles each texture program once for each
// kind of texture, tens of milliseconds each, not once more for every
// combination of kinds a frame happens to draw side by side, at the cost of
// a draw call where kinds meet.
std::uint32_t Batch::samplingKey(unsigned texture, int unit) {
    const auto known = samplingKeys_.find(texture);
    if (known != samplingKeys_.end()) return known->second;
    const std::uint32_t key = samplingKeyOf(texture, unit); // 0 for all where the GL cannot tell
    samplingKeys_.emplace(texture, key);
    return key;
}

void Batch::flush() {
    if (pending_.empty()) return;
    if (!isCurrent(pendingContext_) || !ensureGl()) {
        pending_.clear();
        usedSlots_ = 0;
        return;
    }
    const int index = pendingCopies_ ? kCopyProgram : pendingTextured_ ? textureProgramFor(usedSlots_) : 0;
    useProgram(program(index));
    // Copies are premultiplied; the kit's blending is on whenever there are
    // any (see copyQuad()) and is put back after.
    if (pendingCopies_) glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    clipToViewport(pending_, projection_);
    const int baseVertex = upload(pending_.data(), static_cast<int>(pending_.size()));
    for (int i = 0; i < usedSlots_; ++i) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_2D, slots_[i]);
    }
    const auto quads = static_cast<GLsizei>(pending_.size() / 4);
    static const char* const kNames[] = {"shape",          "1-slot texture", "2-slot texture",
                                         "4-slot texture", "8-slot texture", "16-slot texture"};
    drawTraced(pendingCopies_ ? "copy" : index >= 0 && index < 6 ? kNames[index] : "texture", quads, baseVertex);
    if (pendingCopies_) {
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        copies_ += static_cast<int>(quads);
    }
    backdropKnown_ = false;
    ++drawCalls_;
    vertices_ += static_cast<int>(pending_.size());
    pending_.clear();
    usedSlots_ = 0;
}

} // namespace kiln::gfx::detail
