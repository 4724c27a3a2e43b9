#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vimlo {

// One file of the built page, keyed by its path from the site root ("/index.html",
// "/assets/index-XXXX.js"), stored brotli-compressed inside the executable.
struct EmbeddedAsset {
    std::string_view key;
    std::string_view brotli;
};

// Every file of the page's build, generated at build time.
std::span<EmbeddedAsset const> embedded_assets();

struct ServedAsset {
    std::string body;               // decompressed bytes
    std::string_view content_type;  // by the key's extension
};

// The asset stored under `key`, decompressed; nothing when no such key exists.
[[nodiscard]] std::optional<ServedAsset> find_embedded_asset(std::string_view key);

// The content type that a file's extension calls for ("text/html; charset=utf-8", ...);
// "application/octet-stream" for an extension the page never uses.
[[nodiscard]] std::string_view content_type_for(std::string_view key);

} // namespace vimlo
