// FailureBox, on Windows: a GUI program has no console, so the box is the
// only thing a player sees of a failure.
#include "platform/kiln/app/FailureBox.h"

namespace kiln::detail {

bool failureBoxCanBeSeen() { return true; }

// The system's box breaks the lines to its own width.
std::size_t failureBoxLineWidth() { return 0; }

} // namespace kiln::detail
