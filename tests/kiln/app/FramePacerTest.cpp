// Frame pacing on simulated displays: the loop never runs faster than its
// frame rate (60 Hz, 120 Hz and 144 Hz with vsync, no vsync), stays smooth
// where vsync matches the rate, and never bursts to catch up after a stall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "platform/kiln/app/FramePacer.h"

namespace {

using kiln::FramePacer;
using kiln::planSwap;

// A display and a frame loop on a simulated clock. Each frame waits as the
// pacer says (the timer wakes a little late, as real ones do), renders, then
// swaps: with vsync the swap ends on the next vertical blank at least
// swapInterval blanks after the previous one.
struct SimulatedLoop {
    double refreshHz = 60.0; // the real refresh (may differ from the reported one)
    int swapInterval = 0;    // 0: the swap does not wait
    double renderTime = 0.004;
    double timerLateness = 0.0003; // how late a timed wait wakes
    int stallFrame = -1;           // this frame renders for stallTime instead
    double stallTime = 0.2;

    std::vector<double> run(FramePacer& pacer, double seconds) const {
        std::vector<double> starts;
        double now = 0.0123; // any origin
        long lastBlank = -1000;
        const double begin = now;
        while (now - begin < seconds) {
            const double wait = pacer.waitTime(now);
            if (wait > 0) now += wait + timerLateness;
            pacer.frameStarted(now);
            const int index = int(starts.size());
            starts.push_back(now);
            now += index == stallFrame ? stallTime : renderTime;
            if (swapInterval > 0) {
                long blank = long(std::ceil(now * refreshHz - 1e-9));
                blank = std::max(blank, lastBlank + swapInterval);
                lastBlank = blank;
                now = double(blank) / refreshHz;
            }
        }
        return starts;
    }
};

std::vector<double> intervals(const std::vector<double>& starts, std::size_t from = 1) {
    std::vector<double> d;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < starts.size(); ++i) d.push_back(starts[i] - starts[i - 1]);
    return d;
}

int framesBetween(const std::vector<double>& starts, double t0, double t1) {
    return int(std::count_if(starts.begin(), starts.end(), [&](double t) { return t >= t0 && t < t1; }));
}

TEST(FramePacer, SwapPlanForDisplays) {
    struct Case {
        int refreshHz;
        std::set<int> accepted; // the intervals the driver takes
        int interval;
        bool vsyncPaces; // early slack granted
    } cases[] = {
        {60, {0, 1, 2}, 1, true},   {59, {0, 1, 2}, 1, true}, // 59.94 Hz reported as 59
        {61, {0, 1, 2}, 1, true},   {120, {0, 1, 2}, 2, true}, {119, {0, 1, 2}, 2, true},
        {144, {0, 1, 2}, 1, false}, // no whole multiple: the timer paces
        {75, {0, 1, 2}, 1, false},  {50, {0, 1, 2}, 1, false}, {0, {0, 1, 2}, 1, false}, // refresh unknown
        {120, {0, 1}, 1, false}, // interval 2 refused: vsync at 120, timer paces
        {60, {0}, 0, false},     // no vsync at all
        {144, {0}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refreshHz);
        std::vector<int> tried;
        auto plan = planSwap(60.0, c.refreshHz, [&](int i) {
            tried.push_back(i);
            return c.accepted.count(i) > 0;
        });
        EXPECT_EQ(plan.swapInterval, c.interval);
        EXPECT_EQ(plan.earlySlack > 0.0, c.vsyncPaces);
        EXPECT_LE(plan.earlySlack, 1.0 / 60.0);
        ASSERT_FALSE(tried.empty());
        EXPECT_EQ(tried.back(), c.interval) << "the interval in force is the last one set";
    }
}

struct DisplayCase {
    const char* name;
    double realHz;
    int reportedHz;
    bool vsyncWorks;
    double minFps, maxFps;
};

// Whatever the display, 10 seconds at 60 fps are about 600 frames.
TEST(FramePacer, NeverFasterThanTheFrameRateOnAnyDisplay) {
    const DisplayCase cases[] = {
        {"60 Hz vsync", 60.0, 60, true, 59.8, 60.1},
        {"59.94 Hz vsync", 59.94, 59, true, 59.7, 60.1},
        {"120 Hz vsync", 120.0, 120, true, 59.8, 60.1},
        {"144 Hz vsync", 144.0, 144, true, 59.5, 60.1},
        {"240 Hz vsync", 240.0, 240, true, 59.5, 60.1},
        {"144 Hz, vsync refused", 144.0, 144, false, 59.5, 60.1},
        {"no vsync, refresh unknown", 60.0, 0, false, 59.5, 60.1},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto plan = planSwap(60.0, c.reportedHz, [&](int) { return c.vsyncWorks; });
        FramePacer pacer(60.0, plan.earlySlack);
        SimulatedLoop loop;
        loop.refreshHz = c.realHz;
        loop.swapInterval = plan.swapInterval;
        const auto starts = loop.run(pacer, 10.0);
        const double fps = (starts.size() - 1) / (starts.back() - starts.front());
        EXPECT_GE(fps, c.minFps);
        EXPECT_LE(fps, c.maxFps);
        // No second ever holds more than one frame too many.
        for (double t = starts.front(); t + 1.0 < starts.back(); t += 0.25)
            ASSERT_LE(framesBetween(starts, t, t + 1.0), 61) << "at t=" << t;
    }
}

// With vsync at the frame rate every frame lands on its own vertical blank:
// no frame waits for a second blank because of the timer.
TEST(FramePacer, SmoothWhereVsyncMatchesTheRate) {
    const double rates[] = {60.0, 59.94, 60.05};
    const double renderTimes[] = {0.001, 0.008, 0.014};
    for (double hz : rates) {
        for (double render : renderTimes) {
            SCOPED_TRACE(testing::Message() << hz << " Hz, render " << render);
            auto plan = planSwap(60.0, int(hz), [](int) { return true; });
            ASSERT_EQ(plan.swapInterval, 1);
            FramePacer pacer(60.0, plan.earlySlack);
            SimulatedLoop loop;
            loop.refreshHz = hz;
            loop.swapInterval = 1;
            loop.renderTime = render;
            const auto starts = loop.run(pacer, 20.0);
            const double blank = 1.0 / hz;
            int doubled = 0;
            for (double d : intervals(starts, 2)) {
                EXPECT_GT(d, 0.5 * blank);
                doubled += d > 1.5 * blank;
            }
            // A display slower than 60 Hz never needs to skip a blank; a faster
            // one must, now and then (0.05 Hz over: one in 20 seconds at most).
            EXPECT_LE(doubled, hz > 60.0 ? 2 : 0);
        }
    }
}

// A timer that wakes a little late each frame must not cost frames: the
// deadlines stay on their grid as long as a frame is less than half a period
// late.
TEST(FramePacer, TimerLatenessDoesNotLowerTheRate) {
    for (double late : {0.0, 0.0005, 0.002, 0.005}) {
        SCOPED_TRACE(late);
        FramePacer pacer(60.0);
        SimulatedLoop loop;
        loop.swapInterval = 0;
        loop.timerLateness = late;
        const auto starts = loop.run(pacer, 10.0);
        const double fps = (starts.size() - 1) / (starts.back() - starts.front());
        EXPECT_NEAR(fps, 60.0, 0.15);
    }
}

// After a 200 ms stall the loop goes on at the frame rate: no burst of frames
// to make up for the lost time.
TEST(FramePacer, AStallIsNotCaughtUp) {
    struct Case {
        const char* name;
        double hz;
        int interval;
        double slack;
    } cases[] = {
        {"no vsync", 60.0, 0, 0.0},
        {"60 Hz vsync", 60.0, 1, 0.5 / 60.0},
        {"144 Hz vsync", 144.0, 1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePacer pacer(60.0, c.slack);
        SimulatedLoop loop;
        loop.refreshHz = c.hz;
        loop.swapInterval = c.interval;
        loop.stallFrame = 100;
        const auto starts = loop.run(pacer, 5.0);
        const double stallEnd = starts[101];
        EXPECT_GE(stallEnd - starts[100], 0.2 - 1e-9);
        for (std::size_t i = 102; i < starts.size(); ++i)
            ASSERT_GT(starts[i] - starts[i - 1], 0.5 / 60.0) << "frame " << i;
        EXPECT_LE(framesBetween(starts, stallEnd, stallEnd + 1.0), 61);
        // The lost time stays lost: about 12 frames fewer than without the stall.
        const int total = framesBetween(starts, starts.front(), starts.front() + 4.0);
        EXPECT_LE(total, 240 - 10);
    }
}

TEST(FramePacer, FirstFrameStartsAtOnceAndSlackIsClamped) {
    FramePacer pacer(60.0, 1.0);
    EXPECT_EQ(pacer.waitTime(5.0), 0.0);
    EXPECT_DOUBLE_EQ(pacer.earlySlack(), pacer.period());
    FramePacer plain(30.0);
    plain.frameStarted(1.0);
    EXPECT_NEAR(plain.waitTime(1.0), 1.0 / 30.0, 1e-12);
    EXPECT_NEAR(plain.waitTime(1.02), 1.0 / 30.0 - 0.02, 1e-12);
    EXPECT_EQ(plain.waitTime(1.5), 0.0);
}

// A browser calls the loop back on every display refresh, a little early or
// late each time, and a frame runs only on a callback where the pacer has no
// wait left: 60 frames a second on every display at least that fast (75 Hz
// among them, where the callback after a deadline may come late), every
// callback on a slower one.
TEST(FramePacer, RefreshCallbacksRunAtTheFrameRate) {
    struct CallbackCase {
        double refreshHz;
        double minFps, maxFps;
    };
    const CallbackCase cases[] = {
        {60.0, 59.5, 60.1},  {75.0, 59.5, 60.1},  {120.0, 59.5, 60.1},
        {144.0, 59.5, 60.1}, {240.0, 59.5, 60.1}, {50.0, 49.8, 50.1},
    };
    for (const CallbackCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.refreshHz << " Hz");
        FramePacer pacer = FramePacer::forRefreshCallbacks(60.0);
        std::vector<double> starts;
        unsigned noise = 12345;
        for (int i = 0; i < int(10.0 * c.refreshHz); ++i) {
            noise = noise * 1103515245u + 12345u;
            const double jitter = (double((noise >> 16) % 2001) - 1000.0) * 1.5e-6; // +-1.5 ms
            const double now = 0.5 + i / c.refreshHz + jitter;
            if (pacer.waitTime(now) > 0.0) continue;
            pacer.frameStarted(now);
            starts.push_back(now);
        }
        const double fps = (starts.size() - 1) / (starts.back() - starts.front());
        EXPECT_GE(fps, c.minFps);
        EXPECT_LE(fps, c.maxFps);
        for (double t = starts.front(); t + 1.0 < starts.back(); t += 0.25)
            ASSERT_LE(framesBetween(starts, t, t + 1.0), 61) << "at t=" << t;
    }
}

} // namespace
