// FailureBox, in the browser: the page shows what went wrong in itself; a
// box (an alert) would only stand in front of it.
#include "platform/kiln/app/FailureBox.h"

namespace kiln::detail {

bool failureBoxCanBeSeen() { return false; }

std::size_t failureBoxLineWidth() { return 0; }

} // namespace kiln::detail
