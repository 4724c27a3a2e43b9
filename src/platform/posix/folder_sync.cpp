#include "platform/posix/folder_sync.h"

#include <fcntl.h>
#include <unistd.h>

namespace vimlo::platform {

void sync_folder(std::filesystem::path const& folder)
{
    int const fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

} // namespace vimlo::platform
