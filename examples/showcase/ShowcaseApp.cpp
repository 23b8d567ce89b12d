// kiln-gfx-showcase: the drawing layer's busy frame in a real window, run
// through kiln::launch. The frame animates; the 1280 by 720 picture is
// letterboxed into whatever size the window has. Escape or closing the
// window ends it. With KILN_EXIT_AFTER_FIRST_FRAME=1 it quits after its first
// frame (the start-up benchmark runs it so).
#include <algorithm>
#include <memory>

#include "platform/kiln/app/App.h"
#include "platform/kiln/core/Resources.h"
#include "platform/kiln/gfx/Gfx.h"
#include "examples/showcase/ShowcaseFrame.h"
#include "resources/EmbeddedResources.h"

namespace {

namespace gfx = kiln::gfx;

class ShowcaseApp : public kiln::App {
public:
    void prepareSettings(kiln::Settings* settings) override {
        settings->setWindowSize(1280, 720);
        settings->setFrameRate(60);
        settings->setTitle("Kiln gfx showcase");
        settings->setResizable(true);
    }
    void setup() override { assets_ = kiln::showcase::loadAssets(); }
    void resize(kiln::ResizeEvent event) override {
        width_ = event.getWidth();
        height_ = event.getHeight();
        gfx::setViewport(0, 0, width_, height_);
        gfx::setMatricesWindow(width_, height_);
        gfx::enableAlphaBlending();
    }
    void keyDown(kiln::KeyEvent event) override {
        if (event.getCode() == kiln::kKeyEscape) quit();
    }
    void update() override { time_ += 1.0f / 60.0f; }
    void draw() override {
        if (width_ <= 0 || height_ <= 0) return;
        const float s = std::min(static_cast<float>(width_) / 1280.0f, static_cast<float>(height_) / 720.0f);
        gfx::pushModelView();
        gfx::translate((static_cast<float>(width_) - 1280.0f * s) / 2, (static_cast<float>(height_) - 720.0f * s) / 2);
        gfx::scale(s, s);
        kiln::showcase::drawFrame(assets_, time_);
        gfx::popModelView();
    }

private:
    kiln::showcase::Assets assets_;
    int width_ = 0, height_ = 0;
    float time_ = 0;
};

} // namespace

int main() {
    kiln::setResourceTable(embeddedResources()); // before the window: the images decode while it opens
    return kiln::launch(new ShowcaseApp(), std::make_unique<kiln::RendererGl>(), "kiln-gfx-showcase");
}
