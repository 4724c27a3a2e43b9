#pragma once

#include "platform/audio.h"

#include <pulse/context.h>
#include <pulse/mainloop.h>
#include <pulse/sample.h>
#include <pulse/channelmap.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vimlo::platform {

// One connection to the PulseAudio server (or PipeWire's PulseAudio service), with a main
// loop that its owner drives from one thread. Never starts a server.
class PulseConnection {
public:
    // nullptr when no server answers within the time.
    static std::unique_ptr<PulseConnection> connect(std::chrono::milliseconds timeout);

    ~PulseConnection();
    PulseConnection(PulseConnection const&) = delete;
    PulseConnection& operator=(PulseConnection const&) = delete;

    pa_context* context() const { return m_context; }
    bool is_ready() const;

    // Runs the loop until done() holds; false on a loop failure or when the time runs out.
    bool run_until(std::function<bool()> const& done, std::chrono::milliseconds timeout);
    // Dispatches what is pending without waiting; false when the loop failed.
    bool dispatch_pending();

    struct Source {
        std::string name;
        pa_sample_spec sample_spec;
        pa_channel_map channel_map;
    };
    // The source that records this direction: the default output's monitor for loopback,
    // the default input for the microphone (unless that is only a monitor, as the server
    // picks one when the machine has no input at all).
    std::optional<Source> default_source(AudioDirection);

private:
    PulseConnection(pa_mainloop* loop, pa_context* context)
        : m_loop(loop)
        , m_context(context)
    {
    }

    pa_mainloop* m_loop;
    pa_context* m_context;
};

} // namespace vimlo::platform
