// DecodeThreads: whether the images of the resource table can be decoded
// ahead on threads of their own (ImageDecode.h). DecodeThreadsDesktop.cpp
// and DecodeThreadsWeb.cpp, chosen by CMake, say it for their platform.
#pragma once

namespace kiln::gfx::detail {

bool canDecodeOnThreads();

} // namespace kiln::gfx::detail
