// App: the window services of the application base class, forwarded to the
// backend that runs the App (the SDL window or the headless driver).
#include "platform/kiln/app/App.h"

#include "platform/kiln/app/AppBackend.h"
#include "platform/kiln/core/Console.h"

namespace kiln {

App::App() = default;

App::~App() {
    if (backend_) backend_->appDestroyed();
}

float App::getFrameRate() const { return backend_ ? backend_->settings().getFrameRate() : Settings().getFrameRate(); }

int App::getWindowWidth() const { return backend_ ? backend_->windowSize().x : 0; }

int App::getWindowHeight() const { return backend_ ? backend_->windowSize().y : 0; }

float App::getWindowContentScale() const { return backend_ ? backend_->contentScale() : 1.0f; }

bool App::isFullScreen() const { return backend_ && backend_->isFullScreen(); }

void App::setFullScreen(bool fullScreen) {
    if (!backend_ || backend_->isFullScreen() == fullScreen) return;
    backend_->setFullScreen(fullScreen);
}

void App::quit() {
    if (backend_) backend_->quit();
}

std::ostream& App::console() { return kiln::console(); }

} // namespace kiln
