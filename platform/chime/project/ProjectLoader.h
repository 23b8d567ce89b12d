// ProjectLoader: reads the bytes of a sound project file back into a
// ProjectData, checking every length, offset, count and value before use
// (docs/sound-project-format.md lists the rules). A damaged, truncated,
// oversized or hostile file gives an error result, never a crash, a read
// outside the bytes given or an allocation larger than the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/chime/project/ProjectData.h"

namespace chime {

// ERR_FILE_BAD for any broken rule, ERR_FILE_VERSION for another format
// version, ERR_FILE_TOOLARGE above the size limit. *out is only written on OK.
Result readProject(const void* data, std::size_t size, ProjectData* out);
// The same from a file: ERR_FILE_NOTFOUND, ERR_FILE_READ as well.
Result readProjectFile(const char* path, ProjectData* out);

} // namespace chime
