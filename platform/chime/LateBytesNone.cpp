// LateBytesNone: on the desktop a project file is whole when it is loaded.
#include "platform/chime/LateBytes.h"

namespace chime {

namespace {

class WholeFiles final : public LateBytesSource {
public:
    LateRange range(const char*) override { return {}; }
    bool arrived() override { return true; }
    void checked(bool) override {}
};

} // namespace

std::unique_ptr<LateBytesSource> createLateBytesSource() { return std::make_unique<WholeFiles>(); }

} // namespace chime
