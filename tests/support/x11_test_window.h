#pragma once

#include "support/child_process.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vimlo::test {

// A real top-level client window of its own process (tests/support/test_window), framed by
// the running window manager. Gone when this object is.
class TestWindow {
public:
    explicit TestWindow(std::string const& title, int x = 100, int y = 100, int width = 300, int height = 200);

    std::int64_t id() const { return m_id; }
    int pid() const { return m_process->pid(); }

private:
    std::unique_ptr<ChildProcess> m_process;
    std::int64_t m_id { 0 };
};

} // namespace vimlo::test
