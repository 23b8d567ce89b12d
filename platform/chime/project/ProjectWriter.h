// ProjectWriter: turns a ProjectData into the bytes of a sound project file
// (docs/sound-project-format.md). Used by tools/soundgen for Gemmolia.fev and
// by the tests for their fixtures.
//
//   chime::ProjectData p;  ... fill p.events ...
//   std::vector<std::uint8_t> bytes;
//   if (chime::writeProject(p, &bytes) != chime::OK) ...   // rules broken
//   chime::writeProjectFile(p, "build/bin/Gemmolia.fev");
//
// The writer checks the same rules as the loader (validateProject) and writes
// nothing for a project that breaks one: what it writes always loads.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/chime/project/ProjectData.h"

namespace chime {

// ERR_INVALID_PARAM if the project breaks a rule, ERR_FILE_TOOLARGE if the
// file would exceed the size limit; *bytes is left empty then.
[[nodiscard]] Result writeProject(const ProjectData& project, std::vector<std::uint8_t>* bytes);
// The same, written to `path` through `path`.part and a rename, so the file
// is replaced whole or not at all (ERR_FILE_READ if it cannot be written).
[[nodiscard]] Result writeProjectFile(const ProjectData& project, const char* path);

} // namespace chime
