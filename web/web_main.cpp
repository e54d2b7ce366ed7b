#include "web/web_main.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "intro/frame_pacer.h"
#include "intro/intro.h"
#include "intro/warning_card.h"
#include "intro/music_start.h"
#include "files/playable_pack.h"
#include "assets/built_in_content.h"
#include "assets/pack.h"
#include "audio/audio_stream.h"
#include "audio/offline_sound_device.h"
#include "display/pixel_convert.h"
#include "gfx/frame.h"
#include "music/player.h"
#include "music/song_stream.h"
#include "music/xm_loader.h"
#include "web/sha256.h"

namespace {

constexpr int32_t kFramePixels = gfx::kFrameWidth * gfx::kFrameHeight;
constexpr int32_t kPullLimitFrames = 16384;  // the largest buffer a browser's sound output asks for
constexpr float kSampleScale = 1.0f / 32768.0f;  // exact: every 16-bit value stays distinct

// --- The music ---

// The page's sound output: the script pulls frames as it plays them, and the position it
// has reached is what the block filler refills behind, as it does for a sound card. The
// stream is fed by the pull (no threads in the page): quorrel_web_pull_audio refills what
// each pull has played.
class PageSoundDevice final : public audio::SoundDevice {
 public:
  bool open(int32_t) override {
    open_ = true;
    return true;
  }
  void close() override {
    open_ = false;
    ring_ = nullptr;
  }
  void play(int16_t* ring, uint32_t byteCount) override {
    ring_ = ring;
    ringFrames_ = byteCount / 4;
    position_ = 0;
    bytesPlayed_ = 0;
  }
  void stop() override { ring_ = nullptr; }
  uint32_t position() override { return bytesPlayed_; }

  bool isOpen() const { return open_; }
  bool playing() const { return ring_ != nullptr && ringFrames_ > 0; }

  // Copies the next frames into planar floats and moves the play position past them.
  void pull(float* left, float* right, int32_t frameCount) {
    for (int32_t i = 0; i < frameCount; ++i) {
      left[i] = ring_[position_ * 2] * kSampleScale;
      right[i] = ring_[position_ * 2 + 1] * kSampleScale;
      position_ = position_ + 1 == ringFrames_ ? 0 : position_ + 1;
    }
    bytesPlayed_ += static_cast<uint32_t>(frameCount) * 4;  // wraps at 2^32 like a sound card's
  }

 private:
  bool open_ = false;
  const int16_t* ring_ = nullptr;
  uint32_t ringFrames_ = 0;
  uint32_t position_ = 0;     // the next frame to play, 0 .. ringFrames_-1
  uint32_t bytesPlayed_ = 0;  // bytes played since play, counting on through the loops
};

// A song hash being worked out in slices: the render tool's block filler on a device with
// no output, and the frames hashed so far. Its own module, player and stream: the page's
// music is left as it is.
class AudioHashRun {
 public:
  ~AudioHashRun() { stream_.stopSong(); }

  bool begin(std::span<const uint8_t> song, double seconds, int32_t framesPerSecond) {
    if (!(seconds > 0) || seconds > 24 * 3600) return false;
    wanted_ = std::llround(seconds * framesPerSecond);
    if (wanted_ < 1) return false;
    module_ = music::moduleOrNull(music::loadSongBytes(song));
    return module_ != nullptr && stream_.openAudio(device_, framesPerSecond) &&
           stream_.startSong(*player_, *module_) && !stream_.feederRunning();
  }

  // The pre-fill holds the first ring length, block 0 first; then block after block is
  // filled behind it, as quorrel-render does.
  bool step(int32_t blocks) {
    for (int32_t i = 0; i < blocks && hashed_ < wanted_; ++i) {
      int32_t block = prefilled_;
      if (prefilled_ < stream_.blockCount()) {
        ++prefilled_;
      } else {
        block = stream_.blockCursor();
        stream_.fillBlock();
      }
      const int16_t* frames =
          stream_.pcmRing() + static_cast<size_t>(block) * static_cast<size_t>(stream_.blockFrames()) * 2;
      const int64_t count = std::min<int64_t>(wanted_ - hashed_, stream_.blockFrames());
      // The frames are 16-bit values in the machine's order, little-endian in the page.
      hash_.update(reinterpret_cast<const uint8_t*>(frames), static_cast<size_t>(count) * 4);
      hashed_ += count;
    }
    return hashed_ < wanted_;
  }

  std::string finish() { return hash_.finishHex(); }

 private:
  music::LoadedModule module_;
  audio::OfflineSoundDevice device_;
  std::unique_ptr<music::Player> player_ = std::make_unique<music::Player>();  // a few tens of KB: off the stack
  audio::Stream stream_;  // after the device and the player, so it goes first
  Sha256 hash_;
  int64_t wanted_ = 0;
  int64_t hashed_ = 0;
  int32_t prefilled_ = 0;  // blocks of the pre-fill handed out so far
};

// Everything the page keeps between its calls: the page has one intro, so one of these
// lives for the page's lifetime, reached only through page().
struct Page {
  assets::IntroContent content = assets::builtInContent();  // what the page shows and plays
  std::optional<assets::ShowContent> show;  // the pack's show; none: the built-in choreography
  intro::Intro intro;
  // The warning card a show that flashes starts with, and the steps it still takes before
  // the show's frame 0; 0 once it is over or skipped, and for every other show.
  gfx::Surface card;
  int32_t cardStepsLeft = 0;
  const uint8_t* lastFrame = nullptr;  // the last pass's 640x480 B,G,R,A frame; null: none yet
  bool canvasCurrent = false;          // canvasPixels holds lastFrame's picture
  intro::FramePacer pacer;
  uint8_t canvasPixels[kFramePixels * 4];
  std::string digestText;  // the last hash handed to the page
  std::string packReason;  // why the last pack was refused; empty when it was read
  // Declared before the music, which plays on it and must go first.
  PageSoundDevice sound;
  std::unique_ptr<intro::IntroMusic> music;  // null while no song plays
  float pulledSamples[kPullLimitFrames * 2];
  std::unique_ptr<AudioHashRun> audioHash;  // null while no sliced hash is under way
};

Page& page() {
  static Page* const instance = new Page();  // lives as long as the page; never freed
  return *instance;
}

}  // namespace

extern "C" {

int32_t quorrel_web_use_pack(const uint8_t* bytes, int32_t length) {
  Page& p = page();
  // Nothing keeps drawing or playing the content being replaced.
  p.music.reset();
  p.intro = intro::Intro();
  p.lastFrame = nullptr;
  p.canvasCurrent = false;
  p.packReason.clear();
  if (bytes == nullptr || length <= 0) {
    p.packReason = "the pack is empty";
    return 0;
  }
  base::Result<assets::PackContent> read = files::readPlayablePack(std::span<const uint8_t>(bytes, static_cast<size_t>(length)));
  if (!read) {
    p.packReason = read.reason();
    return 0;
  }
  p.content = std::move(read->content);
  p.show = std::move(read->show);
  return 1;
}

const char* quorrel_web_pack_reason() {
  return page().packReason.c_str();
}

int32_t quorrel_web_start_picture(uint32_t seed) {
  Page& p = page();
  p.intro = intro::Intro();
  p.lastFrame = nullptr;
  p.canvasCurrent = false;
  p.pacer.restart();
  p.cardStepsLeft = 0;
  if (intro::showsWarningCard(p.show ? &*p.show : nullptr)) {
    if (!intro::drawWarningCard(p.card)) return 0;
    p.cardStepsLeft = intro::kWarningCardFrames;
  }
  const bool started = p.show ? intro::startIntroPicture(p.intro, p.content, *p.show, seed)
                               : intro::startIntroPicture(p.intro, p.content, seed);
  return started ? 1 : 0;
}

void quorrel_web_run_frames(int32_t count) {
  Page& p = page();
  for (int32_t i = 0; i < count; ++i) {
    if (p.cardStepsLeft > 0) {
      --p.cardStepsLeft;
      p.lastFrame = p.card.pixels;
    } else {
      p.lastFrame = intro::runFramePass(p.intro);
    }
    p.canvasCurrent = false;
  }
}

int32_t quorrel_web_card_steps_left() {
  return page().cardStepsLeft;
}

void quorrel_web_skip_card() {
  page().cardStepsLeft = 0;
}

int32_t quorrel_web_advance(double nowMilliseconds) {
  if (!std::isfinite(nowMilliseconds) || std::fabs(nowMilliseconds) > 1e15) return 0;
  const int32_t steps = page().pacer.stepsDue(std::llround(nowMilliseconds * 1000.0));
  quorrel_web_run_frames(steps);
  return steps;
}

void quorrel_web_restart_clock() {
  page().pacer.restart();
}

const uint8_t* quorrel_web_canvas_pixels() {
  Page& p = page();
  uint8_t* canvasPixels = p.canvasPixels;
  if (p.lastFrame == nullptr) {
    std::memset(canvasPixels, 0, sizeof p.canvasPixels);
    for (int32_t i = 0; i < kFramePixels; ++i) canvasPixels[i * 4 + 3] = 255;
  } else if (!p.canvasCurrent) {
    // R, G, B and an opaque alpha: the frame's own alpha is never shown.
    display::convertToA8B8G8R8(p.lastFrame, canvasPixels, kFramePixels);
    p.canvasCurrent = true;
  }
  return canvasPixels;
}

const char* quorrel_web_frame_sha256() {
  const uint8_t* lastFrame = page().lastFrame;
  std::string& digestText = page().digestText;
  Sha256 hash;
  if (lastFrame != nullptr) {
    // One row at a time in the capture tool's byte order: R, G, B.
    uint8_t row[gfx::kFrameWidth * 3];
    for (int32_t y = 0; y < gfx::kFrameHeight; ++y) {
      const uint8_t* bgra = lastFrame + static_cast<size_t>(y) * gfx::kFrameWidth * 4;
      for (int32_t x = 0; x < gfx::kFrameWidth; ++x) {
        row[x * 3 + 0] = bgra[x * 4 + 2];
        row[x * 3 + 1] = bgra[x * 4 + 1];
        row[x * 3 + 2] = bgra[x * 4 + 0];
      }
      hash.update(row, sizeof row);
    }
  }
  digestText = hash.finishHex();
  return digestText.c_str();
}

int32_t quorrel_web_start_music(int32_t framesPerSecond) {
  // A fresh song from its start every time: the old one stops and closes the output first.
  Page& p = page();
  p.music.reset();
  p.music = std::make_unique<intro::IntroMusic>();
  if (p.music->start(p.sound, nullptr, p.content, framesPerSecond)) return 1;
  p.music.reset();
  return 0;
}

void quorrel_web_stop_music() {
  page().music.reset();
}

const float* quorrel_web_pull_audio(int32_t frameCount) {
  if (frameCount < 0) frameCount = 0;
  if (frameCount > kPullLimitFrames) frameCount = kPullLimitFrames;
  Page& p = page();
  float* left = p.pulledSamples;
  float* right = p.pulledSamples + frameCount;
  if (!p.music || !p.sound.playing()) {
    std::memset(p.pulledSamples, 0, sizeof(float) * 2 * static_cast<size_t>(frameCount));
    return p.pulledSamples;
  }
  p.sound.pull(left, right, frameCount);
  p.music->stream().feedPlayedBlocks();
  return p.pulledSamples;
}

int32_t quorrel_web_pull_limit() {
  return kPullLimitFrames;
}

const char* quorrel_web_audio_sha256(double seconds, int32_t framesPerSecond) {
  if (quorrel_web_audio_hash_begin(seconds, framesPerSecond) == 0) return quorrel_web_audio_hash_result();
  while (quorrel_web_audio_hash_step(1 << 20) != 0) {
  }
  return quorrel_web_audio_hash_result();
}

int32_t quorrel_web_audio_hash_begin(double seconds, int32_t framesPerSecond) {
  Page& p = page();
  p.digestText.clear();
  p.audioHash = std::make_unique<AudioHashRun>();
  if (p.audioHash->begin(p.content.song, seconds, framesPerSecond)) return 1;
  p.audioHash.reset();
  return 0;
}

int32_t quorrel_web_audio_hash_step(int32_t blocks) {
  Page& p = page();
  if (!p.audioHash) return 0;
  if (p.audioHash->step(blocks)) return 1;
  p.digestText = p.audioHash->finish();
  p.audioHash.reset();
  return 0;
}

const char* quorrel_web_audio_hash_result() {
  return page().audioHash ? "" : page().digestText.c_str();
}

}  // extern "C"
