/*
 * Runs one client connection to the sound server on its own main loop, driven by the calling
 * thread. Queries are asynchronous: their callbacks fill a local struct and set a done flag, and
 * run_until() turns the loop until that flag is set, the time runs out or the loop fails.
 * connect() waits the same way for the context, and default_source() chains up to three queries to
 * find the source to record from.
 */
#include "platform/pulse/pulse_connection.h"

#include <pulse/introspect.h>
#include <pulse/operation.h>

namespace vimlo::platform {

namespace {

constexpr std::chrono::milliseconds query_timeout { 2000 };

struct ServerDefaults {
    bool done { false };
    std::string sink;
    std::string source;
};

struct SourceQuery {
    bool done { false };
    std::optional<std::string> monitor_source; // of a sink
    std::optional<PulseConnection::Source> source;
    bool is_monitor { false };
};

}

std::unique_ptr<PulseConnection> PulseConnection::connect(std::chrono::milliseconds timeout)
{
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop)
        return nullptr;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Vimlo");
    if (!context) {
        pa_mainloop_free(loop);
        return nullptr;
    }
    // From here the connection owns both, so every later return frees them.
    std::unique_ptr<PulseConnection> connection(new PulseConnection(loop, context));
    // The flag keeps the library from starting a server when none is running.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return nullptr;
    bool settled = connection->run_until([&] {
        auto state = pa_context_get_state(context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    }, timeout);
    if (!settled || !connection->is_ready())
        return nullptr;
    return connection;
}

PulseConnection::~PulseConnection()
{
    // The context uses the loop's API, so it has to be gone before the loop is freed.
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    pa_mainloop_free(m_loop);
}

bool PulseConnection::is_ready() const
{
    return pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

bool PulseConnection::run_until(std::function<bool()> const& done, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // The poll sleeps for the time left at most, and done() is asked again after each round.
        // The microseconds must fit an int, so a timeout has to stay below about 35 minutes; 2000
        // ms is 2000000.
        if (pa_mainloop_prepare(m_loop, int(left.count())) < 0 || pa_mainloop_poll(m_loop) < 0
            || pa_mainloop_dispatch(m_loop) < 0)
            return false;
    }
    return true;
}

bool PulseConnection::dispatch_pending()
{
    for (;;) {
        // The zero means do not block; turns go on until one dispatches nothing, so a backlog is
        // emptied in one call.
        int dispatched = pa_mainloop_iterate(m_loop, 0, nullptr);
        if (dispatched < 0)
            return false;
        if (dispatched == 0)
            return true;
    }
}

std::optional<PulseConnection::Source> PulseConnection::default_source(AudioDirection direction)
{
    ServerDefaults defaults;
    // On failure the callback gets no info but still sets done, so the wait ends early with both
    // names empty.
    pa_operation* operation = pa_context_get_server_info(m_context, [](pa_context*, pa_server_info const* info, void* data) {
        auto& defaults = *static_cast<ServerDefaults*>(data);
        if (info && info->default_sink_name)
            defaults.sink = info->default_sink_name;
        if (info && info->default_source_name)
            defaults.source = info->default_source_name;
        defaults.done = true;
    }, &defaults);
    if (!operation)
        return std::nullopt;
    bool answered = run_until([&] { return defaults.done; }, query_timeout);
    pa_operation_unref(operation);
    if (!answered)
        return std::nullopt;

    std::string source_name = defaults.source;
    if (direction == AudioDirection::Loopback) {
        if (defaults.sink.empty())
            return std::nullopt;
        SourceQuery sink;
        operation = pa_context_get_sink_info_by_name(m_context, defaults.sink.c_str(),
            [](pa_context*, pa_sink_info const* info, int end, void* data) {
                auto& query = *static_cast<SourceQuery*>(data);
                // The library calls this with end zero for a match, then a last time with end
                // non-zero, also on an error, so done waits for that last call.
                if (end) {
                    query.done = true;
                    return;
                }
                if (info && info->monitor_source_name)
                    query.monitor_source = info->monitor_source_name;
            }, &sink);
        if (!operation)
            return std::nullopt;
        answered = run_until([&] { return sink.done; }, query_timeout);
        pa_operation_unref(operation);
        if (!answered || !sink.monitor_source)
            return std::nullopt;
        // What an output plays is recorded from its monitor source, so loopback goes on with that
        // name.
        source_name = *sink.monitor_source;
    }
    if (source_name.empty())
        return std::nullopt;

    SourceQuery query;
    operation = pa_context_get_source_info_by_name(m_context, source_name.c_str(),
        [](pa_context*, pa_source_info const* info, int end, void* data) {
            auto& query = *static_cast<SourceQuery*>(data);
            if (end) {
                query.done = true;
                return;
            }
            if (!info)
                return;
            query.source = Source { info->name, info->sample_spec, info->channel_map };
            query.is_monitor = info->monitor_of_sink != PA_INVALID_INDEX;
        }, &query);
    if (!operation)
        return std::nullopt;
    answered = run_until([&] { return query.done; }, query_timeout);
    pa_operation_unref(operation);
    if (!answered || !query.source)
        return std::nullopt;
    // With no microphone attached the default source may be a sink's monitor, which would record
    // the machine's own sound.
    if (direction == AudioDirection::Microphone && query.is_monitor)
        return std::nullopt;
    return query.source;
}

} // namespace vimlo::platform
