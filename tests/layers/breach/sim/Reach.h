// A simulation header that reaches above its layer, twice: the layer check
// must name both includes and fail.
#pragma once
#include <epoxy/gl.h>

#include "render/World.h"
#include "sim/Cell.h"
