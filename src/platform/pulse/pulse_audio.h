#pragma once

#include "platform/audio.h"

namespace vimlo::platform {

// Capture through the PulseAudio client API (served by PulseAudio and by PipeWire). Every
// call connects afresh; a stream owns its own connection and main loop.
class PulseAudio final : public Audio {
public:
    bool has_default_endpoint(AudioDirection) override;
    Result<std::unique_ptr<AudioStream>> open_stream(AudioDirection) override;
};

} // namespace vimlo::platform
