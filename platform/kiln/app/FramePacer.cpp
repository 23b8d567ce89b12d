// FramePacer: the deadline grid of the frame loop and the choice of vsync.
#include "platform/kiln/app/FramePacer.h"

#include <algorithm>
#include <cmath>

namespace kiln {

FramePacer::FramePacer(double frameRate, double earlySlack, double lateLimit)
    : period_(1.0 / frameRate), slack_(std::clamp(earlySlack, 0.0, period_)),
      lateLimit_(lateLimit < 0.0 ? 0.5 * period_ : lateLimit) {}

double FramePacer::waitTime(double now) const {
    if (!started_) return 0.0;
    return std::max(0.0, next_ - slack_ - now);
}

void FramePacer::frameStarted(double now) {
    if (!started_ || now - next_ > lateLimit_) {
        // First frame, or a late one: the grid starts again from here.
        next_ = now + period_;
        started_ = true;
        return;
    }
    next_ += period_;
}

SwapPlan planSwap(double frameRate, int refreshHz, const std::function<bool(int)>& trySwapInterval) {
    SwapPlan plan;
    int multiple = 0;
    if (refreshHz > 0 && frameRate > 0) {
        const int k = int(std::lround(refreshHz / frameRate));
        if (k >= 1 && std::abs(refreshHz - k * frameRate) <= 0.02 * k * frameRate) multiple = k;
    }
    if (multiple >= 1 && trySwapInterval(multiple)) {
        plan.swapInterval = multiple;
        plan.earlySlack = 0.5 / frameRate;
        return plan;
    }
    if (multiple != 1 && trySwapInterval(1)) {
        plan.swapInterval = 1;
        return plan;
    }
    trySwapInterval(0);
    return plan;
}

} // namespace kiln
