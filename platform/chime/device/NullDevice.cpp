// NullDevice: the no-sound output. It has no drivers; open() starts a thread
// that mixes one buffer per buffer period into scratch memory, so instances
// play, end and are taken back exactly as with a real device, unheard.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>
#include "platform/chime/Device.h"

namespace chime {

namespace {

class NullDevice final : public Device {
public:
    ~NullDevice() override { close(); }

    int driverCount() override { return 0; }
    Result driverInfo(int, DriverInfo*) override { return ERR_OUTPUT_NODRIVERS; }

    Result open(int, const DeviceFormat& wanted, MixFunction mix, void* user, DeviceFormat* obtained) override {
        if (thread_.joinable() || !mix || wanted.channels < 1 || wanted.channels > 8 || wanted.bufferFrames < 1 ||
            wanted.sampleRate < 1)
            return ERR_INVALID_PARAM;
        if (obtained) *obtained = wanted;
        buffer_.assign(std::size_t(wanted.bufferFrames) * std::size_t(wanted.channels), 0.0f);
        running_.store(true);
        thread_ = std::thread([this, wanted, mix, user] {
            const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(double(wanted.bufferFrames) / double(wanted.sampleRate)));
            auto next = std::chrono::steady_clock::now();
            while (running_.load(std::memory_order_acquire)) {
                mix(user, buffer_.data(), wanted.bufferFrames, wanted.channels);
                next += period;
                std::this_thread::sleep_until(next);
            }
        });
        return OK;
    }

    void close() override {
        if (!thread_.joinable()) return;
        running_.store(false, std::memory_order_release);
        thread_.join();
    }

private:
    std::atomic<bool> running_{false};
    std::thread thread_;
    std::vector<float> buffer_;
};

} // namespace

std::unique_ptr<Device> createNullDevice() { return std::make_unique<NullDevice>(); }

} // namespace chime
