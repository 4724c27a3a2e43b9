#include "support/power_cut.h"

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vimlo::test {

namespace {

namespace fs = std::filesystem;

std::string bytes_of(fs::path const& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// strace's escapes in a quoted string: \" \\ \n \t \xHH.
std::string unescaped(std::string const& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char const next = text[++i];
        if (next == 'n')
            out += '\n';
        else if (next == 't')
            out += '\t';
        else if (next == 'x' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else
            out += next;
    }
    return out;
}

// What one file under a name is to the disk.
struct FileState {
    bool was_there { false }; // on the disk when the cut was prepared, under `first_name`
    fs::path first_name;
    bool flushed { false };      // nothing written since its last flush
    bool flush_failed { false }; // a flush of it answered an error
    bool logged { false };       // a logged call wrote or flushed it: what it holds is the log's to say
};

// Follows the log's calls: which file each name holds, and what of it reached the disk.
class Replay {
public:
    explicit Replay(std::map<fs::path, std::string> const& on_disk)
    {
        for (auto const& [path, bytes] : on_disk) {
            m_at[path] = m_files.size();
            m_files.push_back({ true, path, true, false });
        }
    }

    void run(fs::path const& log)
    {
        std::ifstream in(log);
        static std::regex const call(R"(^(\w+)\((.*)\)\s+=\s+(.*)$)");
        for (std::string line; std::getline(in, line);) {
            std::smatch parts;
            if (!std::regex_match(line, parts, call))
                continue;
            auto const name = parts[1].str();
            auto const args = parts[2].str();
            auto const result = parts[3].str();
            if (result.starts_with("?"))
                continue; // cut off in the call: it did nothing
            bool const ok = !result.starts_with("-1");
            if (name == "fsync" || name == "fdatasync") {
                if (auto const path = first_descriptor(args)) {
                    auto& file = m_files[file_at(*path)];
                    file.flushed = ok;
                    file.flush_failed = file.flush_failed || !ok;
                    file.logged = true;
                }
                continue;
            }
            if (!ok)
                continue;
            if (name == "open" || name == "openat" || name == "creat") {
                opened(result);
                if (auto const path = first_descriptor(result)) {
                    auto const file = file_at(*path);
                    if (args.find("O_TRUNC") != std::string::npos || name == "creat") {
                        m_files[file].flushed = false;
                        m_files[file].logged = true;
                    }
                }
            } else if (name == "write" || name == "pwrite64" || name == "writev" || name == "pwritev" || name == "pwritev2"
                || name == "ftruncate" || name == "fallocate" || name == "sendfile") {
                if (auto const path = first_descriptor(args))
                    written(file_at(*path));
            } else if (name == "copy_file_range") {
                auto const descriptors = all_descriptors(args);
                if (descriptors.size() >= 2 && !descriptors[1].empty())
                    written(file_at(descriptors[1]));
            } else if (name == "rename" || name == "renameat" || name == "renameat2") {
                auto const paths = paths_in(args);
                if (paths.size() == 2)
                    renamed(paths[0], paths[1]);
            } else if (name == "unlink" || name == "unlinkat" || name == "rmdir") {
                auto const paths = paths_in(args);
                if (paths.size() == 1)
                    removed(paths[0]);
            }
        }
    }

    std::optional<FileState> state_of(fs::path const& path) const
    {
        auto const at = m_at.find(path);
        if (at == m_at.end())
            return std::nullopt;
        return m_files[at->second];
    }

private:
    void written(std::size_t file)
    {
        m_files[file].flushed = false;
        m_files[file].logged = true;
    }

    // The file a name holds; one the log shows for the first time was made by a child.
    std::size_t file_at(fs::path const& path)
    {
        auto const at = m_at.find(path);
        if (at != m_at.end())
            return at->second;
        m_at[path] = m_files.size();
        m_files.push_back({});
        return m_files.size() - 1;
    }

    // "N</path>": the path of a descriptor, none for a file removed meanwhile.
    static std::vector<fs::path> all_descriptors(std::string const& text)
    {
        static std::regex const descriptor(R"((?:\d+|AT_FDCWD)<([^>]*)>)");
        std::vector<fs::path> paths;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), descriptor); it != std::sregex_iterator(); ++it) {
            auto const path = (*it)[1].str();
            paths.emplace_back(path.ends_with(" (deleted)") ? std::string() : path);
        }
        return paths;
    }

    static std::optional<fs::path> first_descriptor(std::string const& text)
    {
        auto const paths = all_descriptors(text);
        if (paths.empty() || paths.front().empty() || !paths.front().is_absolute())
            return std::nullopt;
        return paths.front();
    }

    // The descriptor an open answered, with the path it was opened at: a name that reaches the
    // file through it ("/proc/self/fd/N/…", a folder held) names that path. A number used again
    // is opened again first.
    void opened(std::string const& result)
    {
        static std::regex const descriptor(R"(^(\d+)<([^>]*)>)");
        std::smatch parts;
        if (std::regex_search(result, parts, descriptor))
            m_descriptors[std::stoi(parts[1].str())] = parts[2].str();
    }

    // A name as the file system finds it: one through a descriptor held by the process
    // ("/proc/self/fd/N/name") is the name in the folder that descriptor was opened at.
    fs::path through_descriptors(fs::path const& path) const
    {
        static std::regex const held(R"(^/proc/self/fd/(\d+)(/.*)?$)");
        std::smatch parts;
        auto const text = path.native();
        if (!std::regex_match(text, parts, held))
            return path;
        auto const folder = m_descriptors.find(std::stoi(parts[1].str()));
        if (folder == m_descriptors.end())
            return path;
        return fs::path(folder->second.native() + parts[2].str());
    }

    // The names a call gives, each taken from the folder of the descriptor before it when it is
    // not absolute.
    std::vector<fs::path> paths_in(std::string const& args) const
    {
        static std::regex const named(R"((?:((?:\d+|AT_FDCWD)<[^>]*>),\s*)?\"((?:[^\"\\]|\\.)*)\")");
        std::vector<fs::path> paths;
        for (auto it = std::sregex_iterator(args.begin(), args.end(), named); it != std::sregex_iterator(); ++it) {
            fs::path path = unescaped((*it)[2].str());
            if (!path.is_absolute() && (*it)[1].matched) {
                auto const folder = all_descriptors((*it)[1].str());
                if (!folder.empty())
                    path = folder.front() / path;
            }
            paths.push_back(through_descriptors(path).lexically_normal());
        }
        return paths;
    }

    void renamed(fs::path const& from, fs::path const& to)
    {
        removed(to);
        std::vector<std::pair<fs::path, std::size_t>> moved;
        auto const inside = from.native() + "/";
        for (auto it = m_at.begin(); it != m_at.end();) {
            if (it->first == from || it->first.native().starts_with(inside)) {
                moved.emplace_back(to.native() + it->first.native().substr(from.native().size()), it->second);
                it = m_at.erase(it);
            } else {
                ++it;
            }
        }
        if (moved.empty()) {
            // A file a child made and the process never looked at: nothing of it is flushed.
            m_at[to] = m_files.size();
            m_files.push_back({});
        }
        for (auto const& [path, file] : moved)
            m_at[path] = file;
    }

    void removed(fs::path const& path)
    {
        auto const inside = path.native() + "/";
        for (auto it = m_at.begin(); it != m_at.end();) {
            if (it->first == path || it->first.native().starts_with(inside))
                it = m_at.erase(it);
            else
                ++it;
        }
    }

    std::map<fs::path, std::size_t> m_at;
    std::vector<FileState> m_files;
    std::map<int, fs::path> m_descriptors; // each as its last open answered
};

} // namespace

PowerCut::PowerCut(fs::path root)
    : m_root(std::move(root))
{
    // Only this folder's file system: the rest of the machine's writes are not the test's.
    int const folder = ::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || ::syncfs(folder) != 0)
        ::sync();
    if (folder >= 0)
        ::close(folder);
    for (auto const& entry : fs::recursive_directory_iterator(m_root)) {
        if (entry.is_regular_file() && !entry.is_symlink())
            m_on_disk[entry.path()] = bytes_of(entry.path());
    }
}

std::vector<std::string> PowerCut::tracing(fs::path const& log)
{
    return { "-qq", "-y", "-o", log.string(), "-e",
        "trace=open,openat,creat,write,pwrite64,writev,pwritev,pwritev2,ftruncate,fallocate,copy_file_range,sendfile,"
        "fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat,rmdir" };
}

void PowerCut::apply(fs::path const& log) const
{
    apply(std::vector<fs::path> { log });
}

void PowerCut::apply(std::vector<fs::path> const& logs) const
{
    Replay replay(m_on_disk);
    for (auto const& log : logs)
        replay.run(log);
    std::vector<fs::path> files;
    for (auto const& entry : fs::recursive_directory_iterator(m_root)) {
        if (entry.is_regular_file() && !entry.is_symlink())
            files.push_back(entry.path());
    }
    for (auto const& file : files) {
        auto const state = replay.state_of(file);
        bool const on_disk = state && state->flushed && !state->flush_failed
            // A file that was there and that no logged call touched is on the disk as it was,
            // unless an untraced writer changed it since.
            && (state->logged || !state->was_there || bytes_of(file) == m_on_disk.at(state->first_name));
        if (on_disk)
            continue;
        if (state && state->was_there) {
            std::ofstream(file, std::ios::binary | std::ios::trunc) << m_on_disk.at(state->first_name);
            continue;
        }
        fs::resize_file(file, 0);
    }
}

bool flushed_in_log(fs::path const& log, fs::path const& file)
{
    std::ifstream in(log);
    auto const descriptor = "<" + file.string() + ">)";
    for (std::string line; std::getline(in, line);) {
        if ((line.starts_with("fsync(") || line.starts_with("fdatasync(")) && line.find(descriptor) != std::string::npos
            && line.ends_with("= 0"))
            return true;
    }
    return false;
}

void PowerCut::keep(fs::path const& folder) const
{
    fs::create_directories(folder); // a root that holds no file yet is kept as an empty folder
    for (auto const& [path, bytes] : m_on_disk) {
        auto const kept = folder / path.lexically_relative(m_root);
        fs::create_directories(kept.parent_path());
        std::ofstream(kept, std::ios::binary | std::ios::trunc) << bytes;
    }
}

PowerCut PowerCut::kept(fs::path root, fs::path const& folder)
{
    PowerCut cut;
    cut.m_root = std::move(root);
    for (auto const& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && !entry.is_symlink())
            cut.m_on_disk[cut.m_root / entry.path().lexically_relative(folder)] = bytes_of(entry.path());
    }
    return cut;
}

std::optional<FileOnDisk> file_on_disk(fs::path const& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileOnDisk { static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino) };
}

void lose_data_of(fs::path const& root, std::vector<FileOnDisk> const& lost)
{
    for (auto const& entry : fs::recursive_directory_iterator(root)) {
        auto const file = file_on_disk(entry.path());
        if (file && std::find(lost.begin(), lost.end(), *file) != lost.end())
            fs::resize_file(entry.path(), 0);
    }
}

} // namespace vimlo::test
