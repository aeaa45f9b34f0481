// The eight edits of Kappmesser's menu. Each works on the music in file order: the start of the
// music as played is the end of the bytes, its end is their beginning. An edit changes only the
// volume bits of the frames, or removes frames, or adds silent frames.
#include "edit/edits.hpp"

#include <cmath>
#include <cstring>
#include <new>

#include "common/console.hpp"
#include "common/number_entry.hpp"

namespace duver {

namespace {

int64_t frame_count(const WorkingMusic& music) { return static_cast<int64_t>(music.frames); }

size_t byte_count(int64_t frames) { return static_cast<size_t>(frames * kFrameSize); }

int volume_of(const WorkingMusic& music, int64_t frame) {
    return music.bytes[byte_count(frame) + kVolumeByte] & kVolumeBits;
}

// Sets a frame's volume and keeps the high four bits of its volume byte.
void set_frame_volume(uint8_t* frame, int volume) {
    frame[kVolumeByte] = static_cast<uint8_t>((frame[kVolumeByte] & ~kVolumeBits) | volume);
}

// Asks the question of a cut or a fade until the count lies from 1 to F - 1.
int32_t ask_count_below_frames(Run& run, const WorkingMusic& music, const char* question, int question_step,
                               int test_step) {
    for (;;) {
        print_items(run, {question, music.frames - 1.0f, ") "}, true); run.step(question_step);
        const int32_t count = ask_whole_number(run); run.step(question_step);
        if (run.test(test_step, count >= 1 && count < frame_count(music))) return count;
    }
}

// A music of one frame leaves a cut or a fade no count to take: the edit says so and returns
// to the menu instead of asking a question that no answer could end.
bool only_one_frame(Run& run, const WorkingMusic& music, const char* nothing_to_do, int step) {
    if (!run.test(step, frame_count(music) < 2)) return false;
    print_line(run); run.step(step);
    print_items(run, {"Die Musik enthaelt nur noch 1 Frame."}); run.step(step);
    print_items(run, {nothing_to_do}); run.step(step);
    print_line(run); run.step(step);
    return true;
}

// Makes room for the silence of a count that the music can take; false for a count that is
// negative, would take the music past the longest count, or does not fit into memory.
bool room_for_silence(WorkingMusic& music, int32_t count) {
    if (count < 0 || frame_count(music) + count > kMaxFrames) return false;
    try {
        music.bytes.reserve(byte_count(frame_count(music) + count));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

// Asks for a silence count until the music can take it.
int32_t ask_silence_count(Run& run, WorkingMusic& music, const char* question, int step) {
    for (;;) {
        print_items(run, {question}, true); run.step(step);
        const int32_t count = ask_whole_number(run); run.step(step);
        if (run.test(step, room_for_silence(music, count))) return count;
    }
}

}  // namespace

// ---- the byte work ----

void remove_last_frames(WorkingMusic& music, int64_t count) {
    music.bytes.resize(byte_count(frame_count(music) - count));
}

void remove_first_frames(WorkingMusic& music, int64_t count) {
    const size_t removed = byte_count(count);
    const size_t kept = music.bytes.size() - removed;
    std::memmove(music.bytes.data(), music.bytes.data() + removed, kept);
    music.bytes.resize(kept);
}

void set_every_volume(WorkingMusic& music, int volume) {
    uint8_t* bytes = music.bytes.data();
    const size_t size = music.bytes.size();
    for (size_t frame = 0; frame < size; frame += kFrameSize) set_frame_volume(bytes + frame, volume);
}

int fade_step(int64_t x, int64_t n, int reference) {
    // Worked out in double precision, then rounded to a single-precision real, then down to a
    // whole number: for long fades this rounding decides, so it stays as it is.
    const double exact = static_cast<double>(x) / static_cast<double>(n) * (reference - 1) + 1.0;
    return static_cast<int>(std::floor(static_cast<float>(exact)));
}

bool fade_in_frames(WorkingMusic& music, int64_t n) {
    const int64_t frames = frame_count(music);
    const int reference = volume_of(music, frames - n - 1);  // played right after the faded frames
    if (reference == 0) return false;
    uint8_t* first_faded = music.bytes.data() + byte_count(frames - n);
    for (int64_t x = 0; x < n; ++x)
        set_frame_volume(first_faded + byte_count(x), reference - fade_step(x, n, reference));
    return true;
}

bool fade_out_frames(WorkingMusic& music, int64_t n) {
    const int reference = volume_of(music, n);  // played right before the faded frames
    if (reference == 0) return false;
    uint8_t* bytes = music.bytes.data();
    for (int64_t x = 0; x < n; ++x) set_frame_volume(bytes + byte_count(x), fade_step(x, n, reference));
    return true;
}

// Both grow the bytes to exactly the new length (room_for_silence has reserved it already in
// the edits), so that a long music does not take twice the memory it needs.
void append_silence(WorkingMusic& music, int64_t count) {
    music.bytes.reserve(music.bytes.size() + byte_count(count));
    music.bytes.resize(music.bytes.size() + byte_count(count), 0);
}

void prepend_silence(WorkingMusic& music, int64_t count) {
    const size_t added = byte_count(count);
    music.bytes.reserve(music.bytes.size() + added);
    // With the room reserved this moves the old bytes once and writes every new byte once.
    music.bytes.insert(music.bytes.begin(), added, uint8_t{0});
}

// ---- the edits ----

void cut_start_frames(Run& run, WorkingMusic& music) {
    if (only_one_frame(run, music, "Hier gibt es nichts mehr zu schneiden.", 72)) return;
    // 72 to 74: the count, until it lies from 1 to F - 1.
    const int32_t k = ask_count_below_frames(
        run, music, "Wieviele Frames sollen vom Anfang abgeschnitten werden ( 1 -", 73, 74);
    remove_last_frames(music, k); run.step(75);  // 75: the first k frames played go
    music.frames = static_cast<float>(frame_count(music) - k); run.step(76);

    // 77: the report.
    print_line(run); run.step(77);
    print_items(run, {k, "Frames wurden vom Anfang abgeschnitten."}); run.step(77);
    print_items(run, {" Restlaenge der Musik:", music.frames, "Frames."}); run.step(77);
    print_line(run); run.step(77);
}

void cut_end_frames(Run& run, WorkingMusic& music) {
    if (only_one_frame(run, music, "Hier gibt es nichts mehr zu schneiden.", 79)) return;
    // 79 to 81: the count, until it lies from 1 to F - 1.
    const int32_t k = ask_count_below_frames(
        run, music, "Wieviele Frames sollen vom Ende abgeschnitten werden ( 1 -", 80, 81);
    remove_first_frames(music, k); run.step(82);  // 82: the last k frames played go
    music.frames = static_cast<float>(frame_count(music) - k); run.step(83);

    // 84: the report.
    print_line(run); run.step(84);
    print_items(run, {k, "Frames wurden vom Ende abgeschnitten."}); run.step(84);
    print_items(run, {" Restlaenge der Musik:", music.frames, "Frames."}); run.step(84);
    print_line(run); run.step(84);
}

void normalise_volume(Run& run, WorkingMusic& music) {
    set_every_volume(music, kLoudest); run.step(88);  // 86 to 90: every frame at volume 15

    // 91: the report.
    print_line(run); run.step(91);
    print_line(run); run.step(91);
    print_items(run, {"Die gesamte Musik wurde auf Lautstaerke 15 eingestellt."}); run.step(91);
    print_line(run); run.step(91);
}

void set_volume(Run& run, WorkingMusic& music) {
    // 94 to 96: the volume, until it lies from 0 to 15.
    int32_t v = 0;
    for (;;) {
        print_items(run, {"Auf welche Lautstaerke soll die Musik eingestellt werden ( 0 - 15 ) "}, true); run.step(95);
        v = ask_whole_number(run); run.step(95);
        if (run.test(96, v >= 0 && v <= kLoudest)) break;
    }
    set_every_volume(music, v); run.step(98);  // 97 to 100: every frame at volume v

    // 101: the report.
    print_line(run); run.step(101);
    print_line(run); run.step(101);
    print_items(run, {"Die gesamte Musik wurde auf Lautstaerke", v, "eingestellt."}); run.step(101);
    print_line(run); run.step(101);
}

void fade_in(Run& run, WorkingMusic& music) {
    if (only_one_frame(run, music, "Hier gibt es nichts mehr einzublenden.", 104)) return;
    // 104 to 106: the count, until it lies from 1 to F - 1.
    const int32_t n = ask_count_below_frames(
        run, music, "Ueber wieviele Frames soll die Musik eingeblendet werden ( 1 -", 105, 106);
    // 107 to 114: the first n frames played rise towards the frame played after them; nothing
    // changes when that frame is silent.
    fade_in_frames(music, n); run.step(112);

    // 116: the report, also when nothing changed.
    print_line(run); run.step(116);
    print_line(run); run.step(116);
    print_items(run, {"Die Musik wurde ueber", n, "Frames eingeblendet."}); run.step(116);
    print_line(run); run.step(116);
}

void fade_out(Run& run, WorkingMusic& music) {
    if (only_one_frame(run, music, "Hier gibt es nichts mehr auszublenden.", 119)) return;
    // 119 to 121: the count, until it lies from 1 to F - 1.
    const int32_t n = ask_count_below_frames(
        run, music, "Ueber wieviele Frames soll die Musik ausgeblendet werden ( 1 -", 120, 121);
    // 122 to 128: the last n frames played fall from the frame played before them; nothing
    // changes when that frame is silent.
    fade_out_frames(music, n); run.step(127);

    // 130: the report, also when nothing changed.
    print_line(run); run.step(130);
    print_line(run); run.step(130);
    print_items(run, {"Die Musik wurde ueber", n, "Frames ausgeblendet."}); run.step(130);
    print_line(run); run.step(130);
}

void insert_silence_before(Run& run, WorkingMusic& music) {
    // 133: the count; asked again when the music cannot take it.
    const int32_t s = ask_silence_count(run, music, "Wieviele Frames Stille sollen vor der Musik eingefuegt werden ", 133);
    append_silence(music, s); run.step(137);  // 132 to 137: silence after the last file frame
    music.frames = static_cast<float>(frame_count(music) + s); run.step(138);

    // 139: the report.
    print_line(run); run.step(139);
    print_items(run, {s, "Frames Stille wurden vor der Musik eingefuegt."}); run.step(139);
    print_items(run, {" Neue Laenge der Musik:", music.frames, "Frames."}); run.step(139);
    print_line(run); run.step(139);
}

void insert_silence_after(Run& run, WorkingMusic& music) {
    // 142: the count; asked again when the music cannot take it.
    const int32_t s = ask_silence_count(run, music, "Wieviele Frames Stille sollen nach der Musik eingefuegt werden ", 142);
    prepend_silence(music, s); run.step(146);  // 141 to 146: silence in front of file frame 0
    music.frames = static_cast<float>(frame_count(music) + s); run.step(147);

    // 148: the report.
    print_line(run); run.step(148);
    print_items(run, {s, "Frames Stille wurden nach der Musik eingefuegt."}); run.step(148);
    print_items(run, {" Neue Laenge der Musik:", music.frames, "Frames."}); run.step(148);
    print_line(run); run.step(148);
}

}  // namespace duver
