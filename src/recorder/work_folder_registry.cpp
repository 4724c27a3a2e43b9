#include "recorder/work_folder_registry.h"

#include "platform/file_io.h"
#include "platform/regular_file.h"
#include "recorder/session_folder.h"
#include "settings/folders.h"

#include <fmt/format.h>

#include <cstdint>
#include <string_view>
#include <utility>

namespace vimlo {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view entry_prefix = "session-";
// An entry holds one path (at most 4095 bytes); a longer file is none of the program's.
constexpr std::uint64_t entry_most_bytes = 16 * 1024;

// One name per folder path, so that writing the entry again for the same folder replaces it.
fs::path entry_file_for(fs::path const& registry_dir, fs::path const& folder)
{
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a over the path's own bytes
    for (unsigned char byte : folder.native()) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return registry_dir / fmt::format("{}{:016x}", entry_prefix, hash);
}

Result<fs::path> write_entry(fs::path const& registry_dir, fs::path const& folder)
{
    std::error_code error;
    fs::create_directories(registry_dir, error);
    if (error)
        return AppError::io(error.value());
    auto const entry = entry_file_for(registry_dir, folder);
    // Whole or not at all: a start killed in the middle leaves no half a path behind.
    VIMLO_TRY(platform::replace_file_atomically(entry, folder.native()));
    return entry;
}

bool names_a_work_folder(fs::path const& path)
{
    return path.is_absolute() && path.filename().native().starts_with(session_folder_prefix);
}

} // namespace

fs::path work_folder_registry_dir()
{
    return config_path().parent_path() / "sessions";
}

Result<WorkFolderEntry> WorkFolderEntry::create(fs::path const& registry_dir, fs::path const& work_folder)
{
    std::error_code error;
    auto const folder = fs::absolute(work_folder, error);
    if (error)
        return AppError::io(error.value());
    auto handle = VIMLO_TRY(platform::open_folder_handle(folder));
    auto entry = VIMLO_TRY(write_entry(registry_dir, folder));
    return WorkFolderEntry(registry_dir, std::move(entry), folder, std::move(handle));
}

WorkFolderEntry::WorkFolderEntry(fs::path registry_dir, fs::path entry_file, fs::path folder,
    platform::FileDescriptor folder_handle)
    : m_registry_dir(std::move(registry_dir))
    , m_entry_file(std::move(entry_file))
    , m_folder(std::move(folder))
    , m_folder_handle(std::move(folder_handle))
{
}

WorkFolderEntry::WorkFolderEntry(WorkFolderEntry&& other) noexcept
    : m_registry_dir(std::move(other.m_registry_dir))
    , m_entry_file(std::exchange(other.m_entry_file, {}))
    , m_folder(std::move(other.m_folder))
    , m_folder_handle(std::move(other.m_folder_handle))
{
}

WorkFolderEntry& WorkFolderEntry::operator=(WorkFolderEntry&& other) noexcept
{
    if (this != &other) {
        follow_folder();
        m_registry_dir = std::move(other.m_registry_dir);
        m_entry_file = std::exchange(other.m_entry_file, {});
        m_folder = std::move(other.m_folder);
        m_folder_handle = std::move(other.m_folder_handle);
    }
    return *this;
}

WorkFolderEntry::~WorkFolderEntry()
{
    follow_folder();
}

void WorkFolderEntry::drop()
{
    if (!m_entry_file.empty())
        remove_registry_entry(m_entry_file);
    m_entry_file.clear();
}

bool WorkFolderEntry::folder_has_moved() const
{
    auto const now = platform::current_folder_path(m_folder_handle);
    std::error_code error;
    return !now || !fs::equivalent(m_folder, *now, error);
}

void WorkFolderEntry::follow_folder()
{
    if (m_entry_file.empty())
        return;
    auto const entry = std::exchange(m_entry_file, {});
    auto const now = platform::current_folder_path(m_folder_handle);
    if (!now) {
        remove_registry_entry(entry); // the folder is gone, and whatever it held
        return;
    }
    std::error_code error;
    if (fs::equivalent(m_folder, *now, error) || !names_a_work_folder(*now))
        return; // where the entry says, or somewhere a later start would not take it from
    // The new entry first: a crash between the two leaves both, never neither.
    if (write_entry(m_registry_dir, *now).is_ok())
        remove_registry_entry(entry);
}

std::optional<WorkFolderEntry> register_work_folder(fs::path const& work_folder)
{
    auto entry = WorkFolderEntry::create(work_folder_registry_dir(), work_folder);
    if (entry.is_error())
        return std::nullopt;
    return entry.release_value();
}

std::vector<RegisteredFolder> registered_work_folders(fs::path const& registry_dir)
{
    std::vector<RegisteredFolder> found;
    std::error_code error;
    for (auto const& item : fs::directory_iterator(registry_dir, error)) {
        // The atomic writer's own files start with a dot; they are never entries.
        if (!item.path().filename().native().starts_with(entry_prefix))
            continue;
        // Never through a link, never a pipe or a device, never without a bound.
        auto text = platform::read_regular_file(item.path(), entry_most_bytes);
        if (text.is_error())
            continue;
        fs::path folder = text.release_value();
        if (names_a_work_folder(folder))
            found.push_back({ item.path(), std::move(folder) });
        else
            remove_registry_entry(item.path());
    }
    return found;
}

void remove_registry_entry(fs::path const& entry_file)
{
    std::error_code ignored;
    fs::remove(entry_file, ignored);
}

} // namespace vimlo
