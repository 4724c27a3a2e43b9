#include "recorder/output_files.h"

#include "support/media.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

// A name given is taken back only by a rename: when the file cannot go back where it waited
// (its place there taken, a disk that refuses renames), it stays under its name, for on one disk
// it is the recording itself and no other copy of it is anywhere.
TEST(TakeNameBack, ThatCannotGoBackLeavesTheFileUnderItsName)
{
    test::TempDir root;
    auto const work = platform::OwnFolder::make(root.path() / "work");
    auto const output = platform::OwnFolder::make(root.path() / "Vimlo");
    ASSERT_TRUE(work.is_ok() && output.is_ok());
    std::ofstream(root.path() / "work" / "recording.mp4") << std::string(5000, 'v');
    auto const ready = make_ready("", work.value(), "recording.mp4", Crossing::Rename, nullptr);
    ASSERT_TRUE(ready.is_ok()) << ready.error().text();
    ASSERT_EQ(give_name(ready.value(), output.value(), "vimlo-20260101-120000.mp4").value(), true);
    std::ofstream(root.path() / "work" / "recording.mp4") << "another's, since";

    EXPECT_TRUE(take_name_back(ready.value(), output.value(), "vimlo-20260101-120000.mp4").is_error());

    EXPECT_EQ(test::names_in(root.path() / "Vimlo"), std::set<std::string> { "vimlo-20260101-120000.mp4" });
    EXPECT_EQ(output.value().identity_of("vimlo-20260101-120000.mp4").value(), ready.value().identity);
    EXPECT_EQ(test::read_bytes(root.path() / "work" / "recording.mp4"), "another's, since");

    fs::remove(root.path() / "work" / "recording.mp4");
    EXPECT_TRUE(take_name_back(ready.value(), output.value(), "vimlo-20260101-120000.mp4").is_ok());
    EXPECT_EQ(work.value().identity_of("recording.mp4").value(), ready.value().identity) << "and back once it can";
    EXPECT_TRUE(test::names_in(root.path() / "Vimlo").empty());
}

} // namespace
} // namespace vimlo
