// DeviceSeam: what the engine reads from the test seam of Device.h — the
// device to use and the version word to report.
#pragma once
#include <memory>
#include "platform/chime/Device.h"

namespace chime::detail {

// The factory's device, or SDL's when no factory is set (never null).
std::unique_ptr<Device> makeDevice();
unsigned reportedVersion();
// A driver identifier from its name.
Guid guidFromName(const std::string& name);

} // namespace chime::detail
