// FailureNotice: the one shower of the process.
#include "platform/kiln/core/FailureNotice.h"

#include <atomic>

namespace kiln {
namespace {
std::atomic<NoticeShower> shower{nullptr};
} // namespace

NoticeShower setNoticeShower(NoticeShower show) { return shower.exchange(show); }

void tellFailure(const std::string& text) {
    if (NoticeShower show = shower.load()) show(text);
}

} // namespace kiln
