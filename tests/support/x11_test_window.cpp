/*
 * Starts the helper window program as a child and blocks on its first line, the X window id, which
 * comes once the window is mapped and framed or about five seconds have passed.
 */
#include "support/x11_test_window.h"

#include <stdexcept>

namespace vimlo::test {

TestWindow::TestWindow(std::string const& title, int x, int y, int width, int height)
    : m_process(std::make_unique<ChildProcess>(std::vector<std::string> {
        VIMLO_BINARY_DIR "/tests/vimlo_test_window", title, std::to_string(x), std::to_string(y),
        std::to_string(width), std::to_string(height) }))
{
    auto line = m_process->read_line();
    if (line.empty())
        throw std::runtime_error("the test window did not start");
    m_id = std::stoll(line);
}

} // namespace vimlo::test
