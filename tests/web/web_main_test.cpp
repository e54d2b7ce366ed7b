#include "web/web_main.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "files/file_bytes.h"
#include "intro/intro.h"
#include "intro/warning_card.h"
#include "assets/built_in_content.h"
#include "assets/pack.h"
#include "gfx/frame.h"
#include "audio/offline_render.h"
#include "music/song_stream.h"
#include "music/xm_loader.h"
#include "web/sha256.h"

namespace {

constexpr int32_t kRate = 44100;

// The reference: the render tool's path, the ring's 16-bit frames block by block.
std::vector<int16_t> renderedFrames(int64_t frameCount, int32_t rate = kRate,
                                    const std::vector<uint8_t>& bytes = assets::builtInContent().song) {
  music::MemoryFile file = music::memoryFileOver(bytes);
  const music::LoadedModule module = music::moduleOrNull(music::loadSong(music::memoryFileCallbacks(file), "IDR_RT_RCDATA1", nullptr));
  EXPECT_NE(module, nullptr);
  std::vector<int16_t> samples;
  audio::renderModuleBlocks(*module, rate, [&](const int16_t* frames, int32_t count) {
    samples.insert(samples.end(), frames, frames + static_cast<size_t>(count) * 2);
    return static_cast<int64_t>(samples.size()) < frameCount * 2;
  });
  samples.resize(static_cast<size_t>(frameCount) * 2);
  return samples;
}

// What the page's sound output hears, pulled in buffers of the sizes browsers ask for and
// turned back into 16-bit values (every value times 2^-15 is exact in a float).
std::vector<int16_t> pulledFrames(int64_t frameCount, const std::vector<int32_t>& pullSizes) {
  std::vector<int16_t> samples;
  for (size_t i = 0; static_cast<int64_t>(samples.size()) < frameCount * 2; ++i) {
    const int32_t count = pullSizes[i % pullSizes.size()];
    const float* pulled = quorrel_web_pull_audio(count);
    for (int32_t f = 0; f < count; ++f) {
      samples.push_back(static_cast<int16_t>(pulled[f] * 32768.0f));
      samples.push_back(static_cast<int16_t>(pulled[count + f] * 32768.0f));
    }
  }
  samples.resize(static_cast<size_t>(frameCount) * 2);
  return samples;
}

// Ten seconds span five trips round the two-second ring, so every block is refilled
// several times behind the pulls. At the sound output's own rate, as the render tool's
// --rate renders it: 48,000 Hz is the other rate browsers commonly run at.
TEST(WebMusic, PlaysTheRenderedSongBitForBitWhateverTheSoundOutputPulls) {
  const struct {
    int32_t rate;
    std::vector<int32_t> pulls;
  } cases[] = {{44100, {4096}}, {44100, {1024, 333, 16384, 1}}, {44100, {884}}, {48000, {4096}},
               {48000, {960, 1}}};
  for (const auto& c : cases) {
    const int64_t frames = int64_t{10} * c.rate;
    const std::vector<int16_t> reference = renderedFrames(frames, c.rate);
    ASSERT_EQ(quorrel_web_start_music(c.rate), 1);
    const std::vector<int16_t> heard = pulledFrames(frames, c.pulls);
    quorrel_web_stop_music();
    size_t firstDifference = 0;
    while (firstDifference < heard.size() && heard[firstDifference] == reference[firstDifference])
      ++firstDifference;
    EXPECT_EQ(firstDifference, heard.size())
        << c.rate << " Hz, pulls of " << c.pulls.front() << "...: first different sample at frame "
        << firstDifference / 2;
  }
}

TEST(WebMusic, RefusesARateTheSoundOutputCannotBeOpenedAt) {
  for (const int32_t rate : {0, 7999, 192001}) {
    EXPECT_EQ(quorrel_web_start_music(rate), 0) << rate;
    const float* pulled = quorrel_web_pull_audio(16);
    for (int32_t i = 0; i < 2 * 16; ++i) ASSERT_EQ(pulled[i], 0.0f) << rate << " Hz, sample " << i;
    EXPECT_STREQ(quorrel_web_audio_sha256(1, rate), "") << rate;
  }
}

TEST(WebMusic, IsSilentWhenStoppedAndStartsAgainFromTheBeginning) {
  ASSERT_EQ(quorrel_web_start_music(kRate), 1);
  const std::vector<int16_t> first = pulledFrames(3 * kRate, {4096});
  quorrel_web_stop_music();
  const float* pulled = quorrel_web_pull_audio(4096);
  for (int32_t i = 0; i < 2 * 4096; ++i)
    ASSERT_EQ(pulled[i], 0.0f) << "sample " << i << " after the stop";
  ASSERT_EQ(quorrel_web_start_music(kRate), 1);
  EXPECT_EQ(pulledFrames(3 * kRate, {4096}), first);
  quorrel_web_stop_music();
}

// The page's audio hook against the render tool's output at the same rate: the digests of
// the data bytes of `quorrel-render --seconds 1.5 [--rate 48000]`'s WAV files, taken with
// tests/web/expected_hashes.py.
TEST(WebMusic, AudioHashIsTheRenderToolsSongAtTheAskedRate) {
  EXPECT_STREQ(quorrel_web_audio_sha256(1.5, 44100),
               "e1db87b63990515c6c14179c7975fbd934e4f6350515cf937ea1f8c99427d2e5");
  EXPECT_STREQ(quorrel_web_audio_sha256(1.5, 48000),
               "8fb71f841aa100ba6f2ac9094eb60e8dd360a12498805cfa0c6c3170add7ba7f");
  EXPECT_STREQ(quorrel_web_audio_sha256(0, kRate), "");
  EXPECT_STREQ(quorrel_web_audio_sha256(-1, kRate), "");
  EXPECT_STREQ(quorrel_web_audio_sha256(std::nan(""), kRate), "");
  EXPECT_STREQ(quorrel_web_audio_sha256(0.4 / kRate, kRate), "") << "under one frame";
}

// The page works long spans out a few blocks at a time: slices of any size give the one
// hash, the result stays empty until the last slice, and a refused span leaves no run.
TEST(WebMusic, SlicedAudioHashIsTheOneShotHash) {
  const std::string whole = quorrel_web_audio_sha256(1.5, 48000);
  for (const int32_t blocks : {1, 7, 1000}) {
    ASSERT_EQ(quorrel_web_audio_hash_begin(1.5, 48000), 1);
    int32_t slices = 0;
    while (quorrel_web_audio_hash_step(blocks) != 0) {
      ASSERT_STREQ(quorrel_web_audio_hash_result(), "") << "mid-run, slice " << slices;
      ++slices;
    }
    EXPECT_EQ(quorrel_web_audio_hash_result(), whole) << blocks << " blocks a slice";
    EXPECT_EQ(slices > 1, blocks < 80) << blocks;
  }
  EXPECT_EQ(quorrel_web_audio_hash_begin(0.4 / 48000, 48000), 0);
  EXPECT_EQ(quorrel_web_audio_hash_step(1), 0);
  EXPECT_STREQ(quorrel_web_audio_hash_result(), "");
}

TEST(WebPicture, RunsOneStepPerSixtiethOfASecondAndHashesTheFrameShown) {
  ASSERT_EQ(quorrel_web_start_picture(0), 1);
  EXPECT_EQ(quorrel_web_advance(1000.0), 1);
  EXPECT_EQ(quorrel_web_advance(1000.0 + 1000.0 / 60), 1);
  EXPECT_EQ(quorrel_web_advance(1000.0 + 1000.0 / 60 + 1.0), 0);
  EXPECT_EQ(quorrel_web_advance(1000.0 + 1000.0 / 12), 4)
      << "steps 2..5 are due 1/12 s after step 0";
  // Six steps run by the clock show frame 5: the digest of the R, G, B bytes of
  // `quorrel-capture --frames 5 --seed 0`'s PNG, taken with tests/web/expected_hashes.py.
  const std::string clocked = quorrel_web_frame_sha256();
  EXPECT_EQ(clocked, "031306d35495350b72c7c964279512a8159b04f351d9dc6f6630e6f5ac693c4c");
  // Six steps run at once show the same frame.
  ASSERT_EQ(quorrel_web_start_picture(0), 1);
  quorrel_web_run_frames(6);
  EXPECT_EQ(std::string(quorrel_web_frame_sha256()), clocked);
  // The canvas shows the frame's colours as R, G, B, opaque: its colour bytes hash as the
  // frame's own do.
  const uint8_t* canvas = quorrel_web_canvas_pixels();
  Sha256 shown;
  for (int i = 0; i < 640 * 480; ++i) {
    ASSERT_EQ(canvas[i * 4 + 3], 255) << "pixel " << i << " is not opaque";
    shown.update(canvas + i * 4, 3);
  }
  EXPECT_EQ(shown.finishHex(), clocked);
  quorrel_web_run_frames(1);
  EXPECT_NE(std::string(quorrel_web_frame_sha256()), clocked) << "the picture did not move";
}

// Frame `last` of content from start-up, drawn with show (the built-in choreography when
// null) by the intro itself, hashed as the page hashes its frames: R, G, B bytes, top row
// first.
std::string frameHashOf(const assets::IntroContent& content, int32_t last, const assets::ShowContent* show = nullptr) {
  intro::Intro intro;
  EXPECT_TRUE(show != nullptr ? intro::startIntroPicture(intro, content, *show, 0)
                              : intro::startIntroPicture(intro, content, 0));
  const uint8_t* frame = nullptr;
  for (int32_t i = 0; i <= last; ++i) frame = intro::runFramePass(intro);
  Sha256 hash;
  for (int32_t i = 0; i < gfx::kFrameWidth * gfx::kFrameHeight; ++i) {
    const uint8_t rgb[3] = {frame[i * 4 + 2], frame[i * 4 + 1], frame[i * 4]};
    hash.update(rgb, 3);
  }
  return hash.finishHex();
}

std::string pageFrameHash(int32_t last) {
  EXPECT_EQ(quorrel_web_start_picture(0), 1);
  quorrel_web_run_frames(last + 1);
  return quorrel_web_frame_sha256();
}

// The page carrying a pack: every hook shows and plays the pack's content, a refused pack
// leaves the content as it was, a pack with a show draws that show, and the built-in content
// handed back as a pack gives the built-in hashes again.
TEST(WebPack, TheHooksShowAndPlayThePackHandedIn) {
  assets::IntroContent own = assets::builtInContent();
  own.scrollText = "A PACK OF OUR OWN";
  base::Result<std::vector<uint8_t>> module =
      files::readFileBytes(QUORREL_SHARED_DIR "/xm-corpus/songs/bitbout-title.xm", 1 << 20);
  ASSERT_TRUE(module) << module.reason();
  own.song = std::move(*module);
  const std::vector<uint8_t> pack = assets::writePack(own);
  const std::string builtInFrame = pageFrameHash(419);

  ASSERT_EQ(quorrel_web_use_pack(pack.data(), static_cast<int32_t>(pack.size())), 1) << quorrel_web_pack_reason();
  EXPECT_STREQ(quorrel_web_pack_reason(), "");
  const std::string packFrame = frameHashOf(own, 419);
  EXPECT_NE(packFrame, builtInFrame);
  EXPECT_EQ(pageFrameHash(419), packFrame);
  Sha256 song;
  const std::vector<int16_t> rendered = renderedFrames(kRate / 2, kRate, own.song);
  song.update(reinterpret_cast<const uint8_t*>(rendered.data()), rendered.size() * 2);
  EXPECT_EQ(std::string(quorrel_web_audio_sha256(0.5, kRate)), song.finishHex());
  ASSERT_EQ(quorrel_web_start_music(kRate), 1);
  EXPECT_EQ(pulledFrames(kRate / 2, {4096}), rendered);
  quorrel_web_stop_music();

  const struct {
    const uint8_t* bytes;
    int32_t length;
  } refused[] = {{pack.data(), static_cast<int32_t>(pack.size()) - 1}, {pack.data(), 0}, {nullptr, 100},
                 {own.song.data(), static_cast<int32_t>(own.song.size())}};
  for (const auto& r : refused) {
    EXPECT_EQ(quorrel_web_use_pack(r.bytes, r.length), 0) << r.length;
    const std::string why = quorrel_web_pack_reason();
    EXPECT_FALSE(why.empty()) << r.length;
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    EXPECT_EQ(pageFrameHash(419), packFrame) << "a refused pack changes nothing";
  }

  assets::ShowContent show = assets::builtInShow(own);
  show.scenes[0].effect = assets::SceneEffect::kPlasma;
  show.scenes[0].fade = assets::SceneFade::kCut;
  const std::vector<uint8_t> showPack = assets::writePack(own, &show);
  ASSERT_EQ(quorrel_web_use_pack(showPack.data(), static_cast<int32_t>(showPack.size())), 1) << quorrel_web_pack_reason();
  const std::string showFrame = frameHashOf(own, 419, &show);
  EXPECT_NE(showFrame, packFrame);
  EXPECT_EQ(pageFrameHash(419), showFrame);

  const std::vector<uint8_t> builtInPack = assets::writePack(assets::builtInContent());
  ASSERT_EQ(quorrel_web_use_pack(builtInPack.data(), static_cast<int32_t>(builtInPack.size())), 1);
  EXPECT_EQ(pageFrameHash(419), builtInFrame) << "a pack without a show draws the built-in choreography";
}

// A pack whose show flashes: the page's first 300 steps show the warning card, the next one
// the show's frame 0, as every player; skipped, the card's next step is frame 0 already.
TEST(WebPack, AShowThatFlashesStartsWithTheCard) {
  const assets::IntroContent content = assets::builtInContent();
  assets::ShowContent show = assets::builtInShow(content);
  show.flashes = true;
  const std::vector<uint8_t> pack = assets::writePack(content, &show);
  ASSERT_EQ(quorrel_web_use_pack(pack.data(), static_cast<int32_t>(pack.size())), 1) << quorrel_web_pack_reason();
  gfx::Surface card;
  ASSERT_TRUE(intro::drawWarningCard(card));
  Sha256 cardHash;
  for (int32_t i = 0; i < gfx::kFrameWidth * gfx::kFrameHeight; ++i) {
    const uint8_t rgb[3] = {card.pixels[i * 4 + 2], card.pixels[i * 4 + 1], card.pixels[i * 4]};
    cardHash.update(rgb, 3);
  }
  const std::string cardFrame = cardHash.finishHex();
  const std::string frameZero = frameHashOf(content, 0, &show);
  EXPECT_EQ(pageFrameHash(0), cardFrame);
  EXPECT_EQ(pageFrameHash(intro::kWarningCardFrames - 1), cardFrame);
  EXPECT_EQ(quorrel_web_card_steps_left(), 0);
  EXPECT_EQ(pageFrameHash(intro::kWarningCardFrames), frameZero);

  ASSERT_EQ(quorrel_web_start_picture(0), 1);
  EXPECT_EQ(quorrel_web_card_steps_left(), intro::kWarningCardFrames);
  quorrel_web_run_frames(10);
  EXPECT_EQ(std::string(quorrel_web_frame_sha256()), cardFrame);
  quorrel_web_skip_card();
  quorrel_web_run_frames(1);
  EXPECT_EQ(std::string(quorrel_web_frame_sha256()), frameZero);

  const std::vector<uint8_t> builtInPack = assets::writePack(content);
  ASSERT_EQ(quorrel_web_use_pack(builtInPack.data(), static_cast<int32_t>(builtInPack.size())), 1);
  ASSERT_EQ(quorrel_web_start_picture(0), 1);
  EXPECT_EQ(quorrel_web_card_steps_left(), 0) << "no card before the built-in choreography";
}

}  // namespace
