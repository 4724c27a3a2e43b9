/*
 * Collects inotify open events for a set of paths. The watches start in the constructor, the
 * kernel queues events from then on, and opened() drains that queue into a list that is kept
 * between calls.
 */
#include "support/open_watch.h"

#include <algorithm>
#include <stdexcept>
#include <sys/inotify.h>
#include <unistd.h>

namespace vimlo::test {

OpenWatch::OpenWatch(std::vector<std::filesystem::path> const& files)
    : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_fd < 0)
        throw std::runtime_error("inotify_init1 failed");
    for (auto const& file : files) {
        int const watch = ::inotify_add_watch(m_fd, file.c_str(), IN_OPEN);
        if (watch < 0)
            throw std::runtime_error("cannot watch " + file.string());
        m_watches.emplace_back(watch, file.string());
    }
}

OpenWatch::~OpenWatch()
{
    ::close(m_fd);
}

std::vector<std::string> OpenWatch::opened()
{
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        // The descriptor does not block, so an empty queue makes read return -1 and ends the loop.
        auto const read = ::read(m_fd, buffer, sizeof buffer);
        if (read <= 0)
            break;
        for (char* at = buffer; at < buffer + read;) {
            auto const* event = reinterpret_cast<inotify_event const*>(at);
            auto const watch = std::ranges::find(m_watches, event->wd, &std::pair<int, std::string>::first);
            if (watch != m_watches.end() && (event->mask & IN_OPEN)) {
                // A name comes only with an event for an entry of a watched folder.
                auto const path = event->len > 0 ? watch->second + "/" + event->name : watch->second;
                if (std::ranges::find(m_opened, path) == m_opened.end())
                    m_opened.push_back(path);
            }
            // Events vary in size, since len counts the name with its padding.
            at += sizeof(inotify_event) + event->len;
        }
    }
    return m_opened;
}

} // namespace vimlo::test
