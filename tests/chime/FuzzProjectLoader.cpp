// fuzz_project_loader: libFuzzer harness for the sound-project loader. Any
// input must give an error result that names the rule it broke, or a
// project; a project that loads must keep every rule (the writer accepts it)
// and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "platform/chime/project/Format.h"
#include "platform/chime/project/ProjectLoader.h"
#include "platform/chime/project/ProjectWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    chime::ProjectData project;
    chime::LoadFailure why;
    if (chime::readProject(data, size, &project, &why) != chime::OK) {
        if (why.rule[0] == '\0' || why.offset >= chime::format::kHeaderSize + size) std::abort();
        return 0;
    }
    std::vector<std::uint8_t> bytes;
    if (chime::writeProject(project, &bytes) != chime::OK) std::abort();
    chime::ProjectData again;
    if (chime::readProject(bytes.data(), bytes.size(), &again) != chime::OK || !(again == project)) std::abort();
    return 0;
}
