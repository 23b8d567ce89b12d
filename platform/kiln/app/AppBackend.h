// AppBackend: what stands behind an App's window services.
//
// Two backends exist: the SDL window of launch() (Launch.cpp) and the
// HeadlessDriver used by tests. The App forwards its window services here;
// the backend calls the App's hooks. Games never include this header.
#pragma once
#include <glm/vec2.hpp>

#include "platform/kiln/app/App.h"

namespace kiln {

class AppBackend {
public:
    virtual ~AppBackend() = default;

    virtual const Settings& settings() const = 0;
    // The client area in window pixels; (0, 0) while minimised.
    virtual glm::ivec2 windowSize() const = 0;
    // Window pixels per unit of the system's user interface (1 on the desktop,
    // the device pixel ratio in a browser page).
    virtual float contentScale() const = 0;
    virtual bool isFullScreen() const = 0;
    // Called only with the opposite of isFullScreen().
    virtual void setFullScreen(bool fullScreen) = 0;
    virtual void quit() = 0;
    // The App is being destroyed: the backend must not call it any more.
    virtual void appDestroyed() = 0;
};

} // namespace kiln
