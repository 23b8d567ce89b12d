// FakeDevice: a Device for tests that answers what the test says — its
// drivers (names, caps, speaker modes) and the results of successive opens —
// and records the formats it was asked to open with. It never mixes.
#pragma once
#include <deque>
#include <memory>
#include <vector>
#include "platform/chime/Device.h"

namespace chime::testing {

struct FakeDeviceScript {
    std::vector<DriverInfo> drivers;
    std::deque<Result> openResults;   // popped per open; OK once empty
    std::vector<DeviceFormat> opened; // every open's wanted format
    int closes = 0;
};

class FakeDevice final : public Device {
public:
    explicit FakeDevice(std::shared_ptr<FakeDeviceScript> script) : script_(std::move(script)) {}
    int driverCount() override { return int(script_->drivers.size()); }
    Result driverInfo(int id, DriverInfo* info) override {
        if (id < 0 || id >= driverCount()) return ERR_OUTPUT_NODRIVERS;
        *info = script_->drivers[std::size_t(id)];
        return OK;
    }
    Result open(int, const DeviceFormat& wanted, MixFunction, void*, DeviceFormat* obtained) override {
        script_->opened.push_back(wanted);
        Result r = OK;
        if (!script_->openResults.empty()) {
            r = script_->openResults.front();
            script_->openResults.pop_front();
        }
        if (r == OK && obtained) *obtained = wanted;
        return r;
    }
    void close() override { ++script_->closes; }

private:
    std::shared_ptr<FakeDeviceScript> script_;
};

// Installs a fake for the scope; the default device and version come back after.
class FakeDeviceScope {
public:
    FakeDeviceScope() : script(std::make_shared<FakeDeviceScript>()) {
        auto s = script;
        setDeviceFactoryForTesting([s] { return std::make_unique<FakeDevice>(s); });
    }
    ~FakeDeviceScope() {
        setDeviceFactoryForTesting({});
        setVersionForTesting(std::nullopt);
    }
    std::shared_ptr<FakeDeviceScript> script;
};

} // namespace chime::testing
