/*
 * Waits on inotify in a thread until a matching name turns up in a folder, then runs the callback
 * and ends. The watch is added before the thread starts, so the kernel queues entries made before
 * the thread first polls.
 */
#include "support/first_entry_watch.h"

#include <poll.h>
#include <string_view>
#include <sys/inotify.h>
#include <unistd.h>

namespace vimlo::test {

FirstEntryWatch::FirstEntryWatch(std::filesystem::path const& folder, std::string prefix, std::function<void()> seen)
    : m_fd(::inotify_init1(IN_CLOEXEC))
{
    ::inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_MOVED_TO);
    m_thread = std::thread([this, prefix = std::move(prefix), seen = std::move(seen)] {
        alignas(inotify_event) char buffer[4096];
        while (!m_ending) {
            // Woken now and then, so that a watch whose entry never comes can end.
            pollfd ready { m_fd, POLLIN, 0 };
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            auto const read = ::read(m_fd, buffer, sizeof buffer);
            if (read <= 0)
                return;
            for (char* at = buffer; at < buffer + read;) {
                auto const* event = reinterpret_cast<inotify_event const*>(at);
                if (event->len > 0 && std::string_view(event->name).starts_with(prefix)) {
                    // The callback returns before the flag is set, so whoever finds seen() true
                    // also finds its work done.
                    seen();
                    m_seen = true;
                    return;
                }
                // Records vary in size: a fixed header, then `len` bytes of name.
                at += sizeof(inotify_event) + event->len;
            }
        }
    });
}

FirstEntryWatch::~FirstEntryWatch()
{
    m_ending = true;
    m_thread.join();
    ::close(m_fd);
}

} // namespace vimlo::test
