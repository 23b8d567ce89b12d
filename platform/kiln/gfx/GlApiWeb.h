// GlApiWeb: the browser's GL, WebGL 2 behind emscripten's GL ES 3.0 headers.
// CMake makes it the drawing layer's platform/kiln/gfx/GlApi.h.
#pragma once
#include <GLES3/gl3.h>
