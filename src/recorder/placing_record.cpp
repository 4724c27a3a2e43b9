#include "recorder/placing_record.h"

#include <charconv>
#include <system_error>

namespace vimlo {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view first_line = "vimlo take placing 1";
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

std::optional<std::string> unescaped(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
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
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

bool is_suffix(std::string_view text)
{
    return text.size() > 1 && text.front() == '.' && text.find(' ') == std::string_view::npos;
}

// "{suffix} {device} {inode} {size}"
std::optional<PlacedFile> placed_file_in(std::string_view text)
{
    std::vector<std::string_view> words;
    while (!text.empty()) {
        auto const blank = text.find(' ');
        words.push_back(text.substr(0, blank));
        text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    }
    if (words.size() != 4)
        return std::nullopt;
    auto const device = number_in(words[1]);
    auto const inode = number_in(words[2]);
    auto const size = number_in(words[3]);
    if (!device || !inode || !size || (words[0] != recording_itself && !is_suffix(words[0])))
        return std::nullopt;
    return PlacedFile { words[0] == recording_itself ? std::string() : std::string(words[0]), { *device, *inode, *size } };
}

} // namespace

std::string placing_record_text(PlacingRecord const& record)
{
    std::string text(first_line);
    text += "\nstep ";
    text += record.step == PlacingStep::Named ? "named" : "chosen";
    text += "\nrecording " + escaped(record.recording.native()) + "\n";
    for (auto const& file : record.files) {
        text += "file " + (file.suffix.empty() ? std::string(recording_itself) : file.suffix) + " "
            + std::to_string(file.identity.device) + " " + std::to_string(file.identity.inode) + " "
            + std::to_string(file.identity.size_bytes) + "\n";
    }
    for (auto const& suffix : record.left)
        text += "left " + suffix + "\n";
    text += last_line;
    text += "\n";
    return text;
}

std::optional<PlacingRecord> parse_placing_record(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto const end = text.find('\n');
        if (end == std::string_view::npos)
            return std::nullopt; // every line of a whole record ends
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    if (lines.size() < 4 || lines.front() != first_line || lines.back() != last_line)
        return std::nullopt;
    PlacingRecord record;
    if (lines[1] == "step named")
        record.step = PlacingStep::Named;
    else if (lines[1] != "step chosen")
        return std::nullopt;
    if (!lines[2].starts_with("recording "))
        return std::nullopt;
    auto recording = unescaped(lines[2].substr(10));
    if (!recording || !fs::path(*recording).is_absolute())
        return std::nullopt;
    record.recording = std::move(*recording);
    for (std::size_t i = 3; i + 1 < lines.size(); ++i) {
        auto const line = lines[i];
        if (line.starts_with("file ")) {
            auto file = placed_file_in(line.substr(5));
            if (!file)
                return std::nullopt;
            record.files.push_back(std::move(*file));
        } else if (line.starts_with("left ") && is_suffix(line.substr(5))) {
            record.left.emplace_back(line.substr(5));
        } else {
            return std::nullopt;
        }
    }
    return record;
}

platform::DurableReplacement write_placing_record(fs::path const& work_folder, PlacingRecord const& record)
{
    return platform::replace_file_durably(work_folder / placing_record_name, placing_record_text(record));
}

Result<std::optional<PlacingRecord>> read_placing_record(fs::path const& work_folder)
{
    auto const path = work_folder / placing_record_name;
    std::error_code error;
    if (fs::symlink_status(path, error).type() == fs::file_type::not_found)
        return std::optional<PlacingRecord> {};
    auto text = VIMLO_TRY(platform::read_whole_file(path));
    auto record = parse_placing_record(text);
    if (!record)
        return AppError::io(std::errc::bad_message);
    return std::optional<PlacingRecord>(std::move(*record));
}

std::optional<fs::path> older_placed_recording_of(fs::path const& work_folder)
{
    auto text = platform::read_whole_file(work_folder / older_placed_marker_name);
    if (text.is_error())
        return std::nullopt;
    fs::path recording = text.release_value();
    if (!recording.is_absolute())
        return std::nullopt;
    return recording;
}

} // namespace vimlo
