// DeviceSeam: what the engine reads from the test seams of Device.h and
// LateBytes.h — the device to use, the version word to report and who says
// which bytes of a project come late.
#pragma once
#include <memory>
#include "platform/chime/Device.h"
#include "platform/chime/LateBytes.h"

namespace chime::detail {

// The factory's device, or SDL's when no factory is set (never null).
std::unique_ptr<Device> makeDevice();
unsigned reportedVersion();
// The test's late-bytes source, or the platform's when none is set (never null).
std::shared_ptr<LateBytesSource> makeLateBytesSource();
// A driver identifier from its name.
Guid guidFromName(const std::string& name);

} // namespace chime::detail
