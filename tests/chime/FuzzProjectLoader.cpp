// fuzz_project_loader: libFuzzer harness for the sound-project loader. Any
// input must give an error result or a project; a project that loads must
// keep every rule (the writer accepts it) and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "platform/chime/project/ProjectLoader.h"
#include "platform/chime/project/ProjectWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    chime::ProjectData project;
    if (chime::readProject(data, size, &project) != chime::OK) return 0;
    std::vector<std::uint8_t> bytes;
    if (chime::writeProject(project, &bytes) != chime::OK) std::abort();
    chime::ProjectData again;
    if (chime::readProject(bytes.data(), bytes.size(), &again) != chime::OK || !(again == project)) std::abort();
    return 0;
}
