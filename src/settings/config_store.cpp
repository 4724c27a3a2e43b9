#include "settings/config_store.h"

#include "lib/json_depth.h"
#include "lib/json_text.h"
#include "lib/stamped_path.h"
#include "lib/utf8.h"
#include "platform/file_io.h"
#include "settings/folders.h"

namespace vimlo {

namespace {

namespace fs = std::filesystem;

struct LoadedConfig {
    nlohmann::json value = nlohmann::json::object();
    bool unreadable_file { false }; // a file is there whose content must not be lost
};

bool is_file(fs::path const& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// The store wraps every value it holds in one object, so its file nests one level more
// than the values that commands may hand in.
constexpr std::size_t config_depth_limit = json_depth_limit + 1;

LoadedConfig load_config(fs::path const& file)
{
    auto text = platform::read_whole_file(file);
    if (text.is_error())
        return { .unreadable_file = is_file(file) }; // none, a folder, or a file that cannot be read
    std::string const& bytes = text.value();
    if (bytes.empty())
        return {}; // nothing in it to keep
    // The JSON parser would skip a byte-order mark; the file's format has none, so a file
    // that starts with one is not a settings file.
    if (!is_valid_utf8(bytes) || bytes.starts_with("\xEF\xBB\xBF"))
        return { .unreadable_file = true };
    auto value = nlohmann::json::parse(bytes, nullptr, /* allow_exceptions */ false);
    if (value.is_discarded() || !value.is_object() || nests_deeper_than(value, config_depth_limit))
        return { .unreadable_file = true };
    return { .value = std::move(value) };
}

} // namespace

ConfigStore::ConfigStore(fs::path file)
    : m_file(std::move(file))
{
    auto loaded = load_config(m_file);
    m_value = std::move(loaded.value);
    m_move_aside_first = loaded.unreadable_file;
}

std::optional<nlohmann::json> ConfigStore::get(std::string const& key) const
{
    std::lock_guard lock(m_mutex);
    auto const it = m_value.find(key);
    if (it == m_value.end())
        return std::nullopt;
    return *it;
}

Result<void> ConfigStore::set(std::string const& key, nlohmann::json value)
{
    std::lock_guard lock(m_mutex);
    // The change is made on a copy and kept only once the file holds it, so that every read
    // answers what the next start will read.
    nlohmann::json changed = m_value;
    changed[key] = std::move(value);
    std::error_code ignored; // a folder that cannot be made shows as the write's own error
    fs::create_directories(m_file.parent_path(), ignored);
    if (m_move_aside_first) {
        // Only a file that is still there is kept; one removed meanwhile is simply replaced.
        if (is_file(m_file)) {
            std::error_code error;
            fs::rename(m_file, config_set_aside_path(m_file), error);
            if (error)
                return AppError::io(error.value()); // never written over
        }
        m_move_aside_first = false;
    }
    VIMLO_TRY(platform::replace_file_atomically(m_file, config_file_text(changed)));
    m_value = std::move(changed);
    return {};
}

std::string config_file_text(nlohmann::json const& value)
{
    return write_json(value, JsonLayout::Pretty);
}

fs::path config_set_aside_path(fs::path const& file)
{
    return unused_stamped_path(file.parent_path(), file.filename().string() + ".broken-", local_time_stamp(), "");
}

ConfigStore& config_store()
{
    static ConfigStore store(config_path());
    return store;
}

std::optional<nlohmann::json> config_get(std::string const& key)
{
    return config_store().get(key);
}

Result<void> config_set(std::string const& key, nlohmann::json value)
{
    return config_store().set(key, std::move(value));
}

} // namespace vimlo
