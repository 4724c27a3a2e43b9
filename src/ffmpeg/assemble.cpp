#include "ffmpeg/assemble.h"

#include "ffmpeg/container_duration.h"
#include "ffmpeg/join.h"
#include "ffmpeg/locate.h"
#include "ffmpeg/media_input.h"
#include "ffmpeg/quiet_run.h"
#include "library/side_files.h"
#include "platform/file_io.h"

#include <fmt/format.h>

#include <optional>
#include <string>

namespace vimlo {

namespace {

std::vector<std::filesystem::path> usable(std::vector<std::filesystem::path> const& files)
{
    std::vector<std::filesystem::path> kept;
    for (auto const& file : files)
        if (is_usable_output(file))
            kept.push_back(file);
    return kept;
}

void remove_if_present(std::filesystem::path const& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Whether the tracks were mixed into a usable recording.
Result<bool> mix(std::filesystem::path const& video, std::vector<std::filesystem::path> const& wavs,
    std::filesystem::path const& recording)
{
    auto command = VIMLO_TRY(ffmpeg_command());
    command.args(mix_arguments(video, wavs, recording, probe_container_duration(video)));
    auto const status = VIMLO_TRY(run_quietly(std::move(command)));
    return status.success() && is_usable_output(recording);
}

// The video stays where it is: the work folder keeps everything until the recording has
// been read back.
Result<void> place_without_sound(std::filesystem::path const& video, std::filesystem::path const& recording)
{
    remove_if_present(recording);
    if (faststart_remux(video, recording).is_ok())
        return {};
    if (child_run_deadline_passed())
        return deadline_passed_error();
    remove_if_present(recording);
    return platform::copy_to_new_file(video, recording);
}

AppError no_video()
{
    return AppError::message("녹화된 영상이 없습니다. 캡처 소스를 확인하세요.");
}

// The recording from the usable segments, not yet read back.
Result<void> make_recording(std::vector<std::filesystem::path> const& kept, std::vector<std::filesystem::path> const& wavs,
    std::filesystem::path const& work_dir, std::filesystem::path const& recording)
{
    auto video = kept.front();
    if (kept.size() >= 2) {
        video = work_dir / "joined.mp4";
        VIMLO_TRY(concat_segments(kept, video));
    }
    bool const mixed = wavs.empty() ? false : VIMLO_TRY(mix(video, wavs, recording));
    if (!mixed)
        VIMLO_TRY(place_without_sound(video, recording));
    return {};
}

} // namespace

std::vector<std::string> mix_arguments(std::filesystem::path const& video, std::vector<std::filesystem::path> const& wavs,
    std::filesystem::path const& recording, std::optional<double> video_seconds)
{
    std::vector<std::string> args { "-y", "-hide_banner", "-loglevel", "error" };
    auto const picture = media_input(video, MediaFormat::Mp4);
    args.insert(args.end(), picture.begin(), picture.end());
    for (auto const& wav : wavs) {
        auto const sound = media_input(wav, MediaFormat::Wav);
        args.insert(args.end(), sound.begin(), sound.end());
    }
    if (wavs.size() >= 2) {
        std::string filter;
        for (std::size_t k = 0; k < wavs.size(); ++k)
            filter += fmt::format("[{}:a]aresample=48000[a{}];", k + 1, k);
        for (std::size_t k = 0; k < wavs.size(); ++k)
            filter += fmt::format("[a{}]", k);
        filter += fmt::format("amix=inputs={}:duration=longest:normalize=0[aout]", wavs.size());
        args.insert(args.end(), { "-filter_complex", filter, "-map", "0:v", "-map", "[aout]" });
    } else {
        args.insert(args.end(), { "-map", "0:v", "-map", "1:a" });
    }
    args.insert(args.end(), { "-c:v", "copy", "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart" });
    // The recording is as long as its picture. "-shortest" cuts at the last video packet's
    // decoding time, which with a rate left as grabbed can lie frames before the picture's
    // end, so the picture's own length is given when it is known.
    if (video_seconds)
        args.insert(args.end(), { "-t", fmt::format("{:.6f}", *video_seconds) });
    else
        args.push_back("-shortest");
    args.push_back(recording.string());
    return args;
}

std::filesystem::path recording_made_in(std::filesystem::path const& work_dir)
{
    return work_dir / "recording.mp4";
}

Result<void> make_webcam_side_file(std::vector<std::filesystem::path> const& webcam_segments, std::filesystem::path const& made)
{
    auto const kept = usable(webcam_segments);
    if (kept.empty())
        return {};
    auto const side = side_file_of(made, webcam_side_file_suffix);
    auto result = [&]() -> Result<void> {
        if (kept.size() >= 2)
            return concat_segments(kept, side);
        remove_if_present(side);
        return platform::copy_to_new_file(kept.front(), side);
    }();
    if (result.is_ok() && !is_usable_output(side))
        result = AppError::message("세그먼트 합치기에 실패했습니다.");
    if (result.is_error())
        remove_if_present(side);
    return result;
}

namespace {

void remove_made_files(std::filesystem::path const& made)
{
    remove_if_present(made);
    remove_if_present(side_file_of(made, webcam_side_file_suffix));
}

Result<void> flush_and_rename(std::filesystem::path const& from, std::filesystem::path const& to)
{
    VIMLO_TRY(platform::flush_file_to_disk(from));
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (error)
        return AppError::io(error.value());
    return {};
}

} // namespace

Result<MadeRecording> make_recording_in_work_folder(std::vector<std::filesystem::path> const& screen_segments,
    std::vector<std::filesystem::path> const& webcam_segments, std::vector<std::filesystem::path> const& wavs,
    std::filesystem::path const& work_dir)
{
    auto const kept = usable(screen_segments);
    if (kept.empty())
        return no_video();

    // Made under a name of its own: what an earlier try made stays until this one is whole on
    // the disk, and only then gives up its name.
    auto const making = work_dir / "making.mp4";
    remove_made_files(making);
    auto const made = make_recording(kept, wavs, work_dir, making);
    auto const facts = made.is_ok() ? probe_media_facts(making) : MediaFacts {};
    if (!facts.playable()) {
        // Asked before the broken file goes, while the disk is still as full as ffmpeg found it.
        auto const writable = platform::check_folder_takes_writes(work_dir);
        remove_made_files(making);
        if (writable.is_error())
            return writable.error();
        if (made.is_error())
            return made.error();
        return no_video();
    }
    auto webcam = make_webcam_side_file(webcam_segments, making);
    // A join that its deadline cut is left for a later try with the whole work folder.
    if (webcam.is_error() && child_run_deadline_passed()) {
        remove_made_files(making);
        return webcam.release_error();
    }
    if (auto flushed = platform::flush_file_to_disk(making); flushed.is_error()) {
        remove_made_files(making);
        return flushed.release_error();
    }
    auto const made_here = recording_made_in(work_dir);
    auto const making_webcam = side_file_of(making, webcam_side_file_suffix);
    auto const webcam_here = side_file_of(made_here, webcam_side_file_suffix);
    std::error_code error;
    if (std::filesystem::exists(making_webcam, error)) {
        // In the place of an earlier try's, made of the same segments.
        if (auto settled = flush_and_rename(making_webcam, webcam_here); settled.is_error()) {
            webcam = settled.release_error();
            remove_if_present(making_webcam);
            remove_if_present(webcam_here);
        }
    } else {
        remove_if_present(webcam_here); // an earlier try's, which this recording is not paired with
    }
    std::filesystem::rename(making, made_here, error);
    if (error) {
        remove_made_files(making);
        remove_if_present(webcam_here);
        return AppError::io(error.value());
    }
    return MadeRecording { made_here, facts, std::move(webcam) };
}

void remove_made_recording(std::filesystem::path const& work_dir)
{
    remove_made_files(recording_made_in(work_dir));
}

} // namespace vimlo
