#pragma once

#include "platform/audio.h"

#include <atomic>
#include <chrono>
#include <limits>
#include <optional>
#include <vector>

namespace vimlo::platform {

// A sound source for faults a real server cannot be made to show on cue: a device whose
// packet calls start failing in the middle of a capture.
class FakeAudio final : public Audio {
public:
    AudioFormat format { SampleKind::Float, 2, 48000, 32, 8 };
    bool has_device { true };
    // Each call of next_packet alternates between one packet of this many frames (bytes of
    // 0x11) and "nothing waits"; after this many packets, packet calls fail.
    std::uint32_t frames_per_packet { 480 };
    std::uint32_t packets_before_failure { std::numeric_limits<std::uint32_t>::max() };
    // When set, the stream plays in real time instead, but like a busy sound server hands its
    // sound out in bursts of this length, each one burst late.
    std::chrono::milliseconds late_bursts { 0 };

    // How old the server says each packet is when it is taken; none: the server says nothing.
    std::optional<std::chrono::microseconds> packet_age;

    // How many packets the streams have handed out so far.
    std::atomic<std::uint32_t> packets_delivered { 0 };

    bool has_default_endpoint(AudioDirection) override { return has_device; }
    Result<std::unique_ptr<AudioStream>> open_stream(AudioDirection) override;
};

} // namespace vimlo::platform
