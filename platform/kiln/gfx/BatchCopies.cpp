// BatchCopies: textures drawn 1:1 as copies of their pictures premultiplied
// by the tint's alpha: on a software rasteriser an 8-bit SIMD blit instead
// of a filtered, tinted fetch a pixel (the title screen's images, 1:1 in the
// window, tinted white at 70 %).
//
// Sections: [copies] [premultiplied]
#include <glm/mat4x4.hpp>

#include "platform/kiln/gfx/Batch.h"
#include "platform/kiln/gfx/GlPlatform.h"
#include "platform/kiln/gfx/TextureImpl.h"

namespace kiln::gfx::detail {

// -- [copies] -------------------------------------------------------------------
Vertex* Batch::copyQuad(unsigned copy) {
    if (!pending_.empty() && !isCurrent(pendingContext_)) {
        pending_.clear();
        usedSlots_ = 0;
    }
    // One copy texture a batch: the copy program has one sampler.
    if (!pending_.empty() && (!pendingCopies_ || slots_[0] != copy)) flush();
    if (pending_.size() + 4 > static_cast<std::size_t>(kMaxQuads) * 4) flush();
    if (pending_.empty()) {
        pendingContext_ = currentContext();
        pendingTextured_ = true;
        pendingCopies_ = true;
        pendingPixels_ = 0;
        slots_[0] = copy;
        usedSlots_ = 1;
    }
    pending_.resize(pending_.size() + 4);
    return &pending_[pending_.size() - 4];
}

// -- [premultiplied] ------------------------------------------------------------
unsigned Batch::copyOf(Texture::Impl& t, float alpha) {
    if (t.copyId != 0 && t.copyAlpha == alpha) return t.copyId;
    if (t.askedAlpha != alpha) {
        t.askedAlpha = alpha;
        t.askedTimes = 0;
    }
    if (++t.askedTimes < 2 || !ensureGl() || !isCurrent(t.context)) return 0;

    // Drawn over a transparent texture of its size with the kit's blending,
    // each texel sampled at its centre: colour times its alpha times the
    // tint's, and that alpha.
    flush();
    GLint drawFbo = 0, viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (copyFbo_ == 0) glGenFramebuffers(1, &copyFbo_);
    glActiveTexture(GL_TEXTURE0);
    if (t.copyId == 0) {
        glGenTextures(1, &t.copyId);
        glBindTexture(GL_TEXTURE_2D, t.copyId);
        shapeTarget(t.width, t.height);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFbo_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.copyId, 0);
    const bool complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        glViewport(0, 0, t.width, t.height);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // y up: the picture's first row goes to the copy's first row, so a
        // copy takes the picture's own texture coordinates.
        glm::mat4 up(1.0f);
        up[0][0] = 2.0f / static_cast<float>(t.width);
        up[1][1] = 2.0f / static_cast<float>(t.height);
        up[3][0] = -1.0f;
        up[3][1] = -1.0f;
        const glm::mat4 kept = projection_;
        projection_ = up;
        useProgram(program(1));
        projection_ = kept;
        const float w = static_cast<float>(t.width), h = static_cast<float>(t.height);
        Vertex quad[4] = {};
        const float corners[4][4] = {{0, 0, 0, 0}, {w, 0, 1, 0}, {w, h, 1, 1}, {0, h, 0, 1}};
        for (int k = 0; k < 4; ++k) {
            quad[k].x = corners[k][0];
            quad[k].y = corners[k][1];
            quad[k].u = corners[k][2];
            quad[k].v = corners[k][3];
            quad[k].r = quad[k].g = quad[k].b = 1.0f;
            quad[k].a = alpha;
            quad[k].mode = static_cast<std::uint8_t>(Mode::Texture);
        }
        const int baseVertex = upload(quad, 4);
        glBindTexture(GL_TEXTURE_2D, t.id);
        drawTraced("1-slot texture", 1, baseVertex);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (!complete) {
        t.askedTimes = -1000000; // this context cannot render into it: drawn the usual way
        return 0;
    }
    t.copyAlpha = alpha;
    return t.copyId;
}

} // namespace kiln::gfx::detail
