// The browser front end's side in the program: everything the page's script asks of the
// intro, as plain C functions the page calls in the compiled module. This is the one file
// pair that knows the intro's picture and music calls; the page handles the canvas, the
// sound output, the clock and the user. All of it runs on the page's one thread.
#pragma once

#include <cstdint>

extern "C" {

// --- The content ---

// Makes the pack in bytes (length bytes) what the page shows and plays, in place of the
// built-in intro; the page hands in the pack it carries before it starts anything. 1 when
// the pack is read; 0 when it is refused, with the reason in quorrel_web_pack_reason, and
// the content as it was. A picture or song already running is stopped either way.
int32_t quorrel_web_use_pack(const uint8_t* bytes, int32_t length);
// Why the last quorrel_web_use_pack refused its pack: one line, empty after a pack was read.
const char* quorrel_web_pack_reason();

// --- The picture ---

// Starts the picture afresh, as at program start; seed is the start-up tick count (the
// random cursor starts at seed mod 500). A show that flashes starts with the warning card
// (intro/warning_card.h): the first kWarningCardFrames steps show it, the next one the
// show's frame 0. 0 when the picture's surfaces cannot be allocated.
int32_t quorrel_web_start_picture(uint32_t seed);
// Runs `count` frame passes at once, without the clock (the test hook and the benchmark);
// a step of the card is one of them.
void quorrel_web_run_frames(int32_t count);
// The card's steps still to show before the show's frame 0; 0 without a card or after it.
int32_t quorrel_web_card_steps_left();
// Ends the card: the next step is the show's frame 0 (a key or a click skips it).
void quorrel_web_skip_card();
// Runs the picture steps due at nowMilliseconds on the 60 Hz schedule; the count run, 0
// when the picture on the canvas is still the right one.
int32_t quorrel_web_advance(double nowMilliseconds);
// The next quorrel_web_advance starts the schedule afresh (after a pause).
void quorrel_web_restart_clock();
// The last frame as 640x480 R,G,B,A bytes (A = 255), top row first, for the canvas.
const uint8_t* quorrel_web_canvas_pixels();
// SHA-256 of the last frame's 640x480 R,G,B bytes, as 64 lower-case hex digits.
const char* quorrel_web_frame_sha256();

// --- The music ---

// Plays the content's song from its start at framesPerSecond, the sound output's own rate,
// so nothing resamples it: the first call loads it, later ones restart it. 0 when the song
// cannot be started or the rate is outside 8,000..192,000.
int32_t quorrel_web_start_music(int32_t framesPerSecond);
// Stops the song; pulls then hand out silence.
void quorrel_web_stop_music();
// The next frameCount frames (at most quorrel_web_pull_limit) as float samples in -1..1,
// all left samples then all right ones, pulled by the sound output as it plays; the ring
// is refilled behind them as on the desktop. Silence while no song plays.
const float* quorrel_web_pull_audio(int32_t frameCount);
int32_t quorrel_web_pull_limit();
// SHA-256 of `seconds` of the content's song at framesPerSecond as 16-bit little-endian
// stereo frames, through the same block filler as the render tool (the bytes of its WAV
// file's data at that --rate). Empty text when the song cannot be rendered, seconds is
// not above 0 or the rate is outside 8,000..192,000.
const char* quorrel_web_audio_sha256(double seconds, int32_t framesPerSecond);

// The same hash worked out a slice at a time, so a long span leaves the page answering
// between slices. begin: 1 when the song starts, 0 when it cannot be rendered or the span
// is under one frame (as quorrel_web_audio_sha256 refuses). step: hashes at most `blocks`
// of the filler's blocks; 1 while frames are left, 0 once the hash is done or nothing runs.
// result: the hash once step gave 0 after a begin, else empty text.
int32_t quorrel_web_audio_hash_begin(double seconds, int32_t framesPerSecond);
int32_t quorrel_web_audio_hash_step(int32_t blocks);
const char* quorrel_web_audio_hash_result();

}  // extern "C"
