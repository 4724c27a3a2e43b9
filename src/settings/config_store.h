#pragma once

// The settings that outlive the process: one JSON object (`output_dir`, `settings`,
// `hotkeys` and whatever else the file holds), loaded once and written back whole,
// pretty-printed, on every change.

#include "lib/result.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace vimlo {

class ConfigStore {
public:
    // Loads the file now. A missing file gives an empty object. So does a file that holds
    // no settings object (unreadable, not UTF-8, a byte-order mark, not JSON, nested too
    // deep, or JSON of another type); that file is moved aside, not overwritten, by the
    // first change. Loading itself never touches the file.
    explicit ConfigStore(std::filesystem::path file);
    ConfigStore(ConfigStore const&) = delete;
    ConfigStore& operator=(ConfigStore const&) = delete;

    // A copy of the value under `key`; none when absent.
    [[nodiscard]] std::optional<nlohmann::json> get(std::string const& key) const;

    // Sets `key` and replaces the file atomically. The change is kept only when it reached
    // the file; otherwise the I/O error (for example a folder where the file should be) and
    // the store stays as it was.
    Result<void> set(std::string const& key, nlohmann::json value);

private:
    std::filesystem::path m_file;
    mutable std::mutex m_mutex; // guards the members below and the file's writes
    nlohmann::json m_value;
    bool m_move_aside_first { false }; // the file on disk holds something unreadable to keep
};

// The store's file text: pretty, keys in byte order at every depth, UTF-8 unescaped, no
// final line break.
[[nodiscard]] std::string config_file_text(nlohmann::json const&);

// Where an unreadable settings file is kept: "config.json.broken-<local time stamp>" beside
// it ("-2", "-3", … after the stamp when that name is taken).
[[nodiscard]] std::filesystem::path config_set_aside_path(std::filesystem::path const& file);

// The process-wide store at config_path(), loaded on first use.
[[nodiscard]] ConfigStore& config_store();
[[nodiscard]] std::optional<nlohmann::json> config_get(std::string const& key);
Result<void> config_set(std::string const& key, nlohmann::json value);

} // namespace vimlo
