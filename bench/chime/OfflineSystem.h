// OfflineSystem: an event system on the offline output for the Chime
// benchmarks, made and released around a benchmark; a failed step ends the
// benchmark with the step's error text instead of measuring a broken set-up.
#pragma once
#include <benchmark/benchmark.h>
#include "platform/chime/Chime.h"

namespace chime::bench {

class OfflineSystem {
public:
    explicit OfflineSystem(benchmark::State& state) : state_(state) {
        if (!check(EventSystem_Create(&es)) || !check(es->getSystemObject(&sys)) ||
            !check(sys->setOutput(OUTPUTTYPE_OFFLINE)) ||
            !check(es->init(100, INIT_NORMAL, nullptr, EVENT_INIT_NORMAL)))
            ok = false;
    }
    ~OfflineSystem() {
        if (es) es->release();
    }
    OfflineSystem(const OfflineSystem&) = delete;
    OfflineSystem& operator=(const OfflineSystem&) = delete;

    // False (and the benchmark skipped with the error's text) unless OK.
    bool check(Result r) {
        if (r == OK) return true;
        if (ok) state_.SkipWithError(errorString(r));
        ok = false;
        return false;
    }

    EventSystem* es = nullptr;
    System* sys = nullptr;
    bool ok = true;

private:
    benchmark::State& state_;
};

} // namespace chime::bench
