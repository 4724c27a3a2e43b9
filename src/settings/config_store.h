#pragma once

// The settings that outlive the process: one JSON value (normally an object with
// `output_dir`, `settings` and `hotkeys`), loaded once and written back whole, pretty-printed,
// on every change.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace vimlo {

class ConfigStore {
public:
    // Loads the file now: a missing, unreadable, non-UTF-8 or invalid file (a byte-order mark
    // counts as invalid) gives an empty object; valid JSON of another type is kept as it is.
    explicit ConfigStore(std::filesystem::path file);
    ConfigStore(ConfigStore const&) = delete;
    ConfigStore& operator=(ConfigStore const&) = delete;

    // A copy of the value under `key`; none when absent or when the store is not an object.
    [[nodiscard]] std::optional<nlohmann::json> get(std::string const& key) const;

    // Sets `key` (when the store is an object) and rewrites the file. Failures to create the
    // folder or write the file are ignored: the change holds in memory.
    void set(std::string const& key, nlohmann::json value);

private:
    std::filesystem::path m_file;
    mutable std::mutex m_mutex; // guards m_value and the file's writes
    nlohmann::json m_value;
};

// The store's file text: pretty, keys in byte order at every depth, UTF-8 unescaped, no
// final line break.
[[nodiscard]] std::string config_file_text(nlohmann::json const&);

// The process-wide store at config_path(), loaded on first use.
[[nodiscard]] ConfigStore& config_store();
[[nodiscard]] std::optional<nlohmann::json> config_get(std::string const& key);
void config_set(std::string const& key, nlohmann::json value);

} // namespace vimlo
