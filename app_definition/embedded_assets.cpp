/*
 * Serves the page's files from a table compiled into the executable, found by exact key in a
 * linear scan. A hit is decompressed again on every request, as nothing is cached, and paired with
 * a content type chosen by suffix. An unknown key gives an empty result, but a damaged blob ends
 * the process.
 */
#include "app_definition/embedded_assets.h"

#include <array>
#include <brotli/decode.h>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

namespace vimlo {

namespace {

// The table is produced by this program's own build, so a blob that does not decode is a
// broken build, not bad input: stop rather than serve a truncated page.
std::string decompress(std::string_view compressed)
{
    // The deleter frees the decoder on return; the null arguments select the library's default
    // allocator.
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder {
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance
    };
    if (!decoder)
        std::abort();

    std::string out;
    std::array<std::uint8_t, 64 * 1024> chunk {};
    auto const* next_in = reinterpret_cast<std::uint8_t const*>(compressed.data());
    std::size_t available_in = compressed.size();
    for (;;) {
        // The output window restarts each round, while the input pointer and count are advanced by
        // the decoder and must persist across rounds.
        std::uint8_t* next_out = chunk.data();
        std::size_t available_out = chunk.size();
        auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
            &available_out, &next_out, nullptr);
        // Append before looking at the result, because the successful last round can also deliver
        // bytes.
        out.append(reinterpret_cast<char const*>(chunk.data()), chunk.size() - available_out);
        if (result == BROTLI_DECODER_RESULT_SUCCESS)
            return out;
        // Wanting more input when none is left means a truncated stream, which would otherwise
        // loop forever. A full chunk just goes round again.
        if (result == BROTLI_DECODER_RESULT_ERROR
            || (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && available_in == 0))
            std::abort();
    }
}

bool ends_with(std::string_view text, std::string_view suffix)
{
    // The size test must come first: for a shorter text the subtraction would wrap and substr
    // would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

std::optional<ServedAsset> find_embedded_asset(std::string_view key)
{
    for (auto const& asset : embedded_assets()) {
        if (asset.key == key)
            return ServedAsset { decompress(asset.brotli), content_type_for(key) };
    }
    return std::nullopt;
}

std::string_view content_type_for(std::string_view key)
{
    // The views point at string literals, so a returned type stays valid for the whole run.
    // Matching is case-sensitive.
    static constexpr std::pair<std::string_view, std::string_view> types[] = {
        { ".html", "text/html; charset=utf-8" },
        { ".js", "text/javascript; charset=utf-8" },
        { ".css", "text/css; charset=utf-8" },
        { ".svg", "image/svg+xml" },
        { ".png", "image/png" },
        { ".ico", "image/x-icon" },
        { ".json", "application/json" },
        { ".woff2", "font/woff2" },
    };
    for (auto const& [extension, type] : types) {
        if (ends_with(key, extension))
            return type;
    }
    return "application/octet-stream";
}

} // namespace vimlo
