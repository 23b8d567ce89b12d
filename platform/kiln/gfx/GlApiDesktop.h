// GlApiDesktop: the desktop's GL, OpenGL 3.3 core through libepoxy. CMake
// makes it the drawing layer's platform/kiln/gfx/GlApi.h.
#pragma once
#include <epoxy/gl.h>
