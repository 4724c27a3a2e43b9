#pragma once

// A take abandoned in an output folder whose work folder sorts after every other there (its
// stamp is the last a clock gives), so that once a start's recovery has placed it, the pass has
// been through every folder before it: a start that must leave those alone, or make nothing
// more of them, can be seen to have done so without waiting on a guess.

#include "support/invoke_session.h"

#include <filesystem>

namespace vimlo::test {

class LastTake {
public:
    explicit LastTake(std::filesystem::path const& output);

    // Its work folder, made in the output folder as a killed session leaves it, for the next
    // start.
    void plant() const;

    // The recording a start makes of it.
    std::filesystem::path const& recording() const { return m_recording; }

    // Waits for the recovery of `session` to tell that it placed the take, then removes the
    // recording and its side files, so that what is listed is what else the start left; false
    // when the take was not placed in time.
    [[nodiscard]] bool placed_by(InvokeSession& session);

private:
    std::filesystem::path m_work;
    std::filesystem::path m_recording;
};

} // namespace vimlo::test
