#pragma once

// The one managed recording state: a mutex around the session record. Idle (an empty
// session) from its creation until a recording starts.

#include <mutex>

namespace vimlo {

class Recorder {
public:
    Recorder() = default;
    Recorder(Recorder const&) = delete;
    Recorder& operator=(Recorder const&) = delete;

private:
    struct RecordingSession { };

    std::mutex m_mutex; // guards m_session
    RecordingSession m_session;
};

} // namespace vimlo
