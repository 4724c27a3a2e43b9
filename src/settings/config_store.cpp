#include "settings/config_store.h"

#include "lib/json_text.h"
#include "lib/utf8.h"
#include "settings/folders.h"

#include <fstream>
#include <iterator>

namespace vimlo {

namespace {

nlohmann::json load_config(std::filesystem::path const& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return nlohmann::json::object();
    std::string const text { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    if (in.bad() || !is_valid_utf8(text))
        return nlohmann::json::object();
    // The JSON parser would skip a byte-order mark; the file's format has none, so a file
    // that starts with one is not a settings file.
    if (text.starts_with("\xEF\xBB\xBF"))
        return nlohmann::json::object();
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded())
        return nlohmann::json::object();
    return value;
}

} // namespace

ConfigStore::ConfigStore(std::filesystem::path file)
    : m_file(std::move(file))
    , m_value(load_config(m_file))
{
}

std::optional<nlohmann::json> ConfigStore::get(std::string const& key) const
{
    std::lock_guard lock(m_mutex);
    if (!m_value.is_object())
        return std::nullopt;
    auto const it = m_value.find(key);
    if (it == m_value.end())
        return std::nullopt;
    return *it;
}

void ConfigStore::set(std::string const& key, nlohmann::json value)
{
    std::lock_guard lock(m_mutex);
    if (m_value.is_object())
        m_value[key] = std::move(value);
    std::error_code ignored;
    std::filesystem::create_directories(m_file.parent_path(), ignored);
    std::ofstream out(m_file, std::ios::binary | std::ios::trunc);
    out << config_file_text(m_value);
}

std::string config_file_text(nlohmann::json const& value)
{
    return write_json(value, JsonLayout::Pretty);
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

void config_set(std::string const& key, nlohmann::json value)
{
    config_store().set(key, std::move(value));
}

} // namespace vimlo
