// LateBytes: a sound project whose music comes after the project is loaded.
//
// A browser page fetches the game's sound project in two parts, so that the
// game starts, and its effects play, before the music's data are in: it
// writes the file whole before the game loads it, with the bytes of the
// looping events' layers not there yet, says which bytes those are, and
// fills them in when they come. The engine loads such a project with those
// layers held back: an instance of the music waits, silent, at its first
// frame. Once the bytes are in, the engine checks them, one layer an update,
// as strictly as a load checks a file, and the music starts with its
// fade-in; a layer whose bytes fail the checks stays silent.
//
// Who says which bytes are late and when they are in: a LateBytesSource. In
// a browser page it is the page, through Module.chimeLateBytes = { file,
// from, to, arrived, onChecked } (LateBytesWeb.cpp); elsewhere every file is
// whole when it is loaded (LateBytesNone.cpp). Tests set their own.
#pragma once
#include <memory>
#include "platform/chime/project/ProjectLoader.h"

namespace chime {

class LateBytesSource {
public:
    virtual ~LateBytesSource() = default;
    // The bytes of the project file `path` still on their way as it is loaded.
    virtual LateRange range(const char* path) = 0;
    // True once they are in the file.
    virtual bool arrived() = 0;
    // Every late layer has been checked; `good`: each one passed.
    virtual void checked(bool good) = 0;
};

// The platform's source (one file a platform).
std::unique_ptr<LateBytesSource> createLateBytesSource();

// The source EventSystem_Create gives the engine from now on; null restores
// the platform's. Process-wide, like the seams of Device.h: set it before
// EventSystem_Create, from one thread, and reset it at the end of the test.
void setLateBytesSourceForTesting(std::shared_ptr<LateBytesSource> source);

} // namespace chime
