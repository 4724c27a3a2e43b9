// The embedded page: the build's files, brotli-decompressed when the web view asks.
#include "shell/page_files.h"

#include "app_definition/embedded_assets.h"

namespace vimlo::shell {

std::optional<PageFile> find_page_file(std::string_view key)
{
    auto asset = find_embedded_asset(key);
    if (!asset)
        return std::nullopt;
    return PageFile { std::move(asset->body), std::string(asset->content_type) };
}

} // namespace vimlo::shell
