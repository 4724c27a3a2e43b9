/*
 * Checks the table of embedded interface files from both ends: the entries it holds, and what a
 * lookup by key gives back. The index page ties the two together, since its decompressed text must
 * equal the built file on disk and must name the other keys in the table. The rest covers keys
 * that are absent and the content type derived from a key's extension.
 */
#include "app_definition/embedded_assets.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace vimlo {
namespace {

std::string read_file(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

bool is_under_assets_with(std::string_view key, std::string_view extension)
{
    return key.starts_with("/assets/") && key.ends_with(extension);
}

TEST(EmbeddedAssets, TableHoldsThePageScriptAndStylesheet)
{
    auto const assets = embedded_assets();
    auto count = [&](auto predicate) { return std::count_if(assets.begin(), assets.end(), predicate); };
    EXPECT_EQ(count([](EmbeddedAsset const& a) { return a.key == "/index.html"; }), 1);
    EXPECT_EQ(count([](EmbeddedAsset const& a) { return is_under_assets_with(a.key, ".js"); }), 1);
    // Exactly one of each, so a second script or stylesheet in the table fails as much as a
    // missing one.
    EXPECT_EQ(count([](EmbeddedAsset const& a) { return is_under_assets_with(a.key, ".css"); }), 1);
}

TEST(EmbeddedAssets, IndexDecompressesToTheBuiltFileAndNamesTheOtherAssets)
{
    auto const index = find_embedded_asset("/index.html");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->body, read_file(VIMLO_SOURCE_DIR "/ui/dist/index.html"));
    EXPECT_EQ(index->content_type, "text/html; charset=utf-8");
    for (auto const& asset : embedded_assets()) {
        if (asset.key != "/index.html") {
            // The whole key is searched for, leading slash included, so the page must refer to the
            // asset by that absolute path.
            EXPECT_NE(index->body.find(std::string(asset.key)), std::string::npos) << asset.key;
            EXPECT_LT(asset.brotli.size(), find_embedded_asset(asset.key)->body.size()) << asset.key;
        }
    }
}

TEST(EmbeddedAssets, UnknownKeyIsNotFound)
{
    EXPECT_FALSE(find_embedded_asset("/missing.js"));
    // Same name as a real entry but without the leading slash: keys are not normalised.
    EXPECT_FALSE(find_embedded_asset("index.html"));
}

struct TypeCase {
    char const* key;
    char const* type;
};

class ContentType : public testing::TestWithParam<TypeCase> { };

TEST_P(ContentType, FollowsTheExtension)
{
    EXPECT_EQ(content_type_for(GetParam().key), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(Extensions, ContentType, testing::Values(
    TypeCase { "/index.html", "text/html; charset=utf-8" },
    TypeCase { "/assets/index-ClBaqcsT.js", "text/javascript; charset=utf-8" },
    TypeCase { "/assets/index-CIylleaj.css", "text/css; charset=utf-8" },
    TypeCase { "/assets/blob", "application/octet-stream" }));

} // namespace
} // namespace vimlo
