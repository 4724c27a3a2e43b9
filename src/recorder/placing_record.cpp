/*
 * Turns the record of a take's placing into lines of text and back, and reads or replaces it in a
 * take's work folder. Reading is strict: parse_placing_record hands the lines to the small helpers
 * above it, and one line that does not fit gives no record at all, never a partial one. Reading
 * from the folder adds a size limit and, for a record of the first format, looks for the holder
 * that such a record cannot name. The checks on recording and holder names work on the text alone,
 * and nothing is kept between calls.
 */
#include "recorder/placing_record.h"

#include "lib/decimal_text.h"
#include "library/side_files.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <system_error>

namespace vimlo {

namespace {

namespace fs = std::filesystem;

// Writing uses only this heading. Parsing takes either one, and the heading found decides how many
// numbers a file line has and whether the step "made" and a holder line are accepted.
constexpr std::string_view first_line = "vimlo take placing 2";
// The first build's: its files named the device too, and it had no step made.
constexpr std::string_view first_format_line = "vimlo take placing 1";
constexpr std::string_view last_line = "end";
constexpr std::string_view recording_itself = "recording";

// A path may hold any byte but NUL, a line feed too: a backslash and a line feed are escaped.
std::string escaped(std::string_view text)
{
    std::string out;
    for (char const c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Undoes escaped(). A backslash before anything but a second backslash or an "n" gives none, since
// escaped() never writes one.
std::optional<std::string> unescaped(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // Moves on to the character after the backslash. A text that ends in a lone backslash has
        // none there, and the reads below would go past its end.
        if (++i == text.size())
            return std::nullopt;
        if (text[i] == '\\')
            out += '\\';
        else if (text[i] == 'n')
            out += '\n';
        else
            return std::nullopt;
    }
    return out;
}

std::optional<std::uint64_t> number_in(std::string_view text)
{
    std::uint64_t value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is not a digit, so "12x" is caught by `end`; a
    // number over 64 bits is caught by `error`. A sign or a leading blank is refused too.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Only the suffixes this program puts beside a recording: a record is never a way to name
// another path.
bool is_placed_suffix(std::string_view text)
{
    return std::ranges::find(placed_side_file_suffixes, text) != placed_side_file_suffixes.end();
}

// The words are views into `text` and live only as long as it does. Two blanks in a row give an
// empty word between them, which later fails as a number or a suffix.
std::vector<std::string_view> words_of(std::string_view text)
{
    std::vector<std::string_view> words;
    while (!text.empty()) {
        auto const blank = text.find(' ');
        words.push_back(text.substr(0, blank));
        // Without the test for npos, npos + 1 would wrap to 0, substr would give the same text
        // again and the loop would not end.
        text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    }
    return words;
}

// "{suffix} {inode} {size}"; the first format's "{suffix} {device} {inode} {size}".
std::optional<PlacedFile> placed_file_in(std::string_view text, bool first_format)
{
    auto const words = words_of(text);
    std::size_t const numbers = first_format ? 3 : 2;
    if (words.size() != 1 + numbers)
        return std::nullopt;
    // Each word after the first must be a number, the first format's device included, which is
    // then dropped. The unchecked dereferences below rely on this.
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (!number_in(words[i]))
            return std::nullopt;
    }
    if (words[0] != recording_itself && !is_placed_suffix(words[0]))
        return std::nullopt;
    // Counted from the end, inode and size stand in the same place in both formats: "recording 5
    // 77 900" of the first and "recording 77 900" of the second both give inode 77 and size 900.
    auto const inode = *number_in(words[words.size() - 2]);
    auto const size = *number_in(words.back());
    return PlacedFile { words[0] == recording_itself ? std::string() : std::string(words[0]), { inode, size } };
}

// An absolute name of a file, of no "." or ".." on its way: a record never leads elsewhere.
bool is_recording_path(fs::path const& path)
{
    return path.is_absolute() && path.has_filename()
        && std::ranges::none_of(path, [](fs::path const& part) { return part == "." || part == ".."; });
}

std::optional<PlacingStep> step_named(std::string_view name, bool first_format)
{
    if (name == "named")
        return PlacingStep::Named;
    if (name == "chosen")
        return PlacingStep::Chosen;
    if (name == "made" && !first_format)
        return PlacingStep::Made;
    return std::nullopt;
}

std::string_view name_of(PlacingStep step)
{
    switch (step) {
    case PlacingStep::Made:
        return "made";
    case PlacingStep::Chosen:
        return "chosen";
    case PlacingStep::Named:
        return "named";
    }
    // Reached only by a value that is none of the three enumerators.
    return "made";
}

} // namespace

bool is_own_recording_name(std::string_view name)
{
    constexpr std::string_view prefix = "vimlo-";
    constexpr std::string_view extension = ".mp4";
    if (!name.starts_with(prefix) || !name.ends_with(extension))
        return false;
    // The prefix holds no dot and the extension starts with one, so the two cannot overlap in a
    // short name and the subtraction cannot wrap.
    name = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
    // Eight digits, a dash and six digits make 15 characters. The length is tested first, so that
    // name[8] and the substr calls stay within the name. Only digits are asked for, not a real
    // date.
    if (name.size() < 15 || !is_decimal_digits(name.substr(0, 8)) || name[8] != '-' || !is_decimal_digits(name.substr(9, 6)))
        return false;
    name.remove_prefix(15);
    // Each number as the numbering writes it: "-N", never with a leading zero.
    for (int numbers = 0; !name.empty(); ++numbers) {
        // After the stamp, "-2-13" passes in two rounds. "-2-13-4" fails at its third number,
        // "-02" for its zero, "-12345" for its length and "--3" for an empty number.
        if (numbers == 2 || name[0] != '-')
            return false;
        name.remove_prefix(1);
        auto const number = name.substr(0, name.find('-'));
        if (number.empty() || number.size() > 4 || number[0] == '0' || !is_decimal_digits(number))
            return false;
        name.remove_prefix(number.size());
    }
    return true;
}

std::string holder_folder_name(platform::FolderIdentity const& work_folder)
{
    // Device 2049 and inode 255 give the prefix followed by "801-ff".
    return fmt::format("{}{:x}-{:x}", holder_folder_prefix, work_folder.device, work_folder.inode);
}

bool is_holder_folder_name(std::string_view name)
{
    if (!name.starts_with(holder_folder_prefix))
        return false;
    name.remove_prefix(holder_folder_prefix.size());
    auto const dash = name.find('-');
    auto const hexadecimal = [](std::string_view part) {
        // Sixteen hexadecimal digits hold any 64-bit number, and only small letters pass because
        // {:x} writes no capitals.
        return !part.empty() && part.size() <= 16
            && std::ranges::all_of(part, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    };
    // The second part runs to the end of the name, so a further dash or a slash there fails the
    // digit test.
    return dash != std::string_view::npos && hexadecimal(name.substr(0, dash)) && hexadecimal(name.substr(dash + 1));
}

std::string placing_record_text(PlacingRecord const& record)
{
    std::string text(first_line);
    text += "\nstep ";
    text += name_of(record.step);
    text += "\nrecording " + escaped(record.recording.native()) + "\n";
    // The holder line is left out when there is no holder; the parser looks for it only here,
    // straight after the recording.
    if (!record.holder.empty())
        text += "holder " + record.holder + "\n";
    for (auto const& file : record.files) {
        text += fmt::format("file {} {} {}\n", file.suffix.empty() ? recording_itself : std::string_view(file.suffix),
            file.identity.inode, file.identity.size_bytes);
    }
    for (auto const& suffix : record.left)
        text += "left " + suffix + "\n";
    // The closing line lets the parser tell a whole record from one cut off after a complete line.
    text += last_line;
    text += "\n";
    return text;
}

std::optional<PlacingRecord> parse_placing_record(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto const end = text.find('\n');
        if (end == std::string_view::npos)
            return std::nullopt; // every line of a whole record ends
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    // Heading, step, recording and end are the least a record has. This also keeps the reads of
    // lines[1] to lines[3] below in range.
    if (lines.size() < 4 || lines.back() != last_line)
        return std::nullopt;
    bool const first_format = lines.front() == first_format_line;
    if (lines.front() != first_line && !first_format)
        return std::nullopt;
    PlacingRecord record;
    if (!lines[1].starts_with("step "))
        return std::nullopt;
    auto const step = step_named(lines[1].substr(5), first_format);
    if (!step)
        return std::nullopt;
    record.step = *step;
    if (!lines[2].starts_with("recording "))
        return std::nullopt;
    auto recording = unescaped(lines[2].substr(10));
    if (!recording || !is_recording_path(*recording))
        return std::nullopt;
    record.recording = std::move(*recording);
    std::size_t i = 3;
    // In a record of the first format a holder line is not taken here, so the loop below meets it
    // and refuses the whole text.
    if (!first_format && lines[i].starts_with("holder ")) {
        record.holder = lines[i].substr(7);
        if (!is_holder_folder_name(record.holder))
            return std::nullopt;
        ++i;
    }
    // Stops before the closing line, which is already checked. An "end" any earlier matches
    // neither kind of line and is refused.
    for (; i + 1 < lines.size(); ++i) {
        auto const line = lines[i];
        if (line.starts_with("file ")) {
            auto file = placed_file_in(line.substr(5), first_format);
            if (!file)
                return std::nullopt;
            record.files.push_back(std::move(*file));
        } else if (line.starts_with("left ") && is_placed_suffix(line.substr(5))) {
            record.left.emplace_back(line.substr(5));
        } else {
            return std::nullopt;
        }
    }
    // Until its recording is named, a take's record names the made recording: without it, it
    // names nothing to place.
    if (record.step != PlacingStep::Named
        && std::ranges::none_of(record.files, [](PlacedFile const& file) { return file.suffix.empty(); }))
        return std::nullopt;
    return record;
}

platform::DurableReplacement write_placing_record(platform::OwnFolder const& work_folder, PlacingRecord const& record)
{
    return platform::replace_file_durably(work_folder.held_path(placing_record_name), placing_record_text(record));
}

Result<std::optional<PlacingRecord>> read_placing_record(platform::OwnFolder const& work_folder)
{
    if (!work_folder.has_entry(placing_record_name))
        return std::optional<PlacingRecord> {};
    auto text = VIMLO_TRY(work_folder.read_file(placing_record_name, placing_record_most_bytes, platform::Owner::ThisUser));
    auto record = parse_placing_record(text);
    if (!record)
        return AppError::io(std::errc::bad_message);
    // The first build named no holder: its copies across disks waited in the one named after the
    // work folder, when there is one.
    if (text.starts_with(first_format_line) && record->holder.empty()) {
        // A failure to get the identity does not fail the read: the record is answered with its
        // holder empty.
        if (auto const folder = work_folder.identity(); folder.is_ok()) {
            auto const holder = holder_folder_name(folder.value());
            std::error_code error;
            // symlink_status does not follow a link, so a link under the holder's name is not
            // taken for the folder. When the status cannot be had, the type is not a directory and
            // the holder stays empty.
            if (fs::symlink_status(record->recording.parent_path() / holder, error).type() == fs::file_type::directory)
                record->holder = holder;
        }
    }
    return std::optional<PlacingRecord>(std::move(*record));
}

Result<std::optional<fs::path>> older_placed_recording_of(platform::OwnFolder const& work_folder)
{
    if (!work_folder.has_entry(older_placed_marker_name))
        return std::optional<fs::path> {};
    auto text = VIMLO_TRY(work_folder.read_file(older_placed_marker_name, older_placed_marker_most_bytes, platform::Owner::ThisUser));
    // The marker's whole text is the path, with nothing unescaped or trimmed: a line feed at its
    // end would count as part of the name.
    fs::path recording = text;
    if (text.find('\0') != std::string::npos || !recording.is_absolute())
        return AppError::io(std::errc::bad_message);
    return std::optional<fs::path>(std::move(recording));
}

} // namespace vimlo
