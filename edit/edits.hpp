// The music editor's edits of the music in memory, and the byte work behind each of them.
#pragma once

#include <cstdint>
#include <vector>

#include "common/image_layout.hpp"
#include "common/music_file.hpp"
#include "common/run.hpp"

namespace duver {

inline constexpr uint8_t kVolumeBits = 0x0F;      // the volume in a frame's volume byte
inline constexpr int kLoudest = 15;

// The music being edited, frames in file order: the file's last frame is played first.
// bytes.size() is always frames * 25.
struct WorkingMusic {
    std::vector<uint8_t> bytes;
    float frames = 0;
};

// The eight edits of the menu: each asks its question (if any) until the answer is taken,
// changes the music and prints its report.
void cut_start_frames(Run& run, WorkingMusic& music);
void cut_end_frames(Run& run, WorkingMusic& music);
void normalise_volume(Run& run, WorkingMusic& music);
void set_volume(Run& run, WorkingMusic& music);
void fade_in(Run& run, WorkingMusic& music);
void fade_out(Run& run, WorkingMusic& music);
void insert_silence_before(Run& run, WorkingMusic& music);
void insert_silence_after(Run& run, WorkingMusic& music);

// The byte work of the edits, without questions or reports. Counts are taken as valid.
void remove_last_frames(WorkingMusic& music, int64_t count);   // the first ones played
void remove_first_frames(WorkingMusic& music, int64_t count);  // the last ones played
void set_every_volume(WorkingMusic& music, int volume);
// The fade step of faded frame x of n with reference volume r (1 to 15).
int fade_step(int64_t x, int64_t n, int reference);
// Fades the first n frames played up to the reference frame; false when its volume is 0.
bool fade_in_frames(WorkingMusic& music, int64_t n);
// Fades the last n frames played down from the reference frame; false when its volume is 0.
bool fade_out_frames(WorkingMusic& music, int64_t n);
void append_silence(WorkingMusic& music, int64_t count);       // played before the music
void prepend_silence(WorkingMusic& music, int64_t count);      // played after the music

}  // namespace duver
