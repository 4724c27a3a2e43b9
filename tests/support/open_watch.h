#pragma once

// Whether any process opened one of a few files while the watch was on, as the kernel tells it
// (inotify's IN_OPEN): a test shows that a file outside what a command may read was never
// opened at all, by the program or by any of its children.

#include <filesystem>
#include <string>
#include <vector>

namespace vimlo::test {

class OpenWatch {
public:
    // Watches each of the files, which must exist; a folder reports the opens of its entries too.
    explicit OpenWatch(std::vector<std::filesystem::path> const& files);
    ~OpenWatch();
    OpenWatch(OpenWatch const&) = delete;
    OpenWatch& operator=(OpenWatch const&) = delete;

    // The watched paths opened since the watch began, once each, in the order first seen.
    std::vector<std::string> opened();

private:
    int m_fd { -1 };
    std::vector<std::pair<int, std::string>> m_watches;
    std::vector<std::string> m_opened;
};

} // namespace vimlo::test
