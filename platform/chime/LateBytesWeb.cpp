// LateBytesWeb: in a browser page the page says which bytes of the project
// file it fills in after the load, and when they are in:
//   Module.chimeLateBytes = { file: 'Gemmolia.fev', from: 2448, to: 5034356,
//                             arrived: false, onChecked: function (good) {...} }
// `file` is the name the game loads, from and to the late bytes [from, to);
// the page sets `arrived` once it has written them, and onChecked (if any) is
// told whether they passed the engine's checks.
#include "platform/chime/LateBytes.h"

#include <cstring>

#include <emscripten/emscripten.h>

// The scripts keep to == and != (the formatter would split === and !==).
namespace chime {

namespace {

EM_JS(int, lateFileNamed, (const char* name), {
    var late = Module['chimeLateBytes'];
    return late && late.file == UTF8ToString(name) ? 1 : 0;
});

EM_JS(double, lateBound, (int upper), {
    var late = Module['chimeLateBytes'];
    var value = late ? Number(upper ? late.to : late.from) : 0;
    return value >= 0 && value <= 4294967295 ? Math.floor(value) : 0;
});

EM_JS(int, lateArrived, (), {
    var late = Module['chimeLateBytes'];
    return late && late.arrived ? 1 : 0;
});

EM_JS(void, lateChecked, (int good), {
    var late = Module['chimeLateBytes'];
    if (late && typeof late.onChecked == 'function') late.onChecked(good != 0);
});

class PageLateBytes final : public LateBytesSource {
public:
    LateRange range(const char* path) override {
        const char* slash = std::strrchr(path, '/');
        if (!lateFileNamed(slash ? slash + 1 : path)) return {};
        return {std::uint64_t(lateBound(0)), std::uint64_t(lateBound(1))};
    }
    bool arrived() override { return lateArrived() != 0; }
    void checked(bool good) override { lateChecked(good ? 1 : 0); }
};

} // namespace

std::unique_ptr<LateBytesSource> createLateBytesSource() { return std::make_unique<PageLateBytes>(); }

} // namespace chime
