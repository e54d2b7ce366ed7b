#include "tools/video/video_export.h"

#include <algorithm>
#include <cstdio>

#include "base/utf8.h"
#include "gfx/frame.h"
#include "intro/intro.h"
#include "intro/warning_card.h"
#include "tools/common/output_file.h"
#include "tools/common/progress.h"
#include "tools/video/sound_track.h"

namespace {

constexpr int32_t kStepsPerSecond = 60;
constexpr size_t kFrameBytes = size_t{gfx::kFrameWidth} * gfx::kFrameHeight * 4;

}  // namespace

int exportVideo(const VideoRequest& request, const assets::IntroContent& content, const assets::ShowContent* show) {
  const char* program = request.program.c_str();
  if (!FfmpegEncoder::installed()) {
    std::fprintf(stderr, "%s: %s\n", program, FfmpegEncoder::missingAdvice());
    return 1;
  }
  OutputFile output;
  output.setInputs(request.inputs);
  if (const base::Status reserved = output.reserve(request.path); !reserved) {
    std::fprintf(stderr, "%s: %s\n", program, base::printableText(reserved.reason()).c_str());
    return 1;
  }
  FfmpegEncoder encoder;
  {
    // An interrupt ends ffmpeg and waits for it before removing the temporary it writes;
    // held until ffmpeg is named, it cannot come between its start and its naming.
    InterruptsHeld held;
    const base::Status started = encoder.start(ffmpegArguments(request.layout, request.preset, request.container,
                                                               request.soundRate, encoder.soundInput(),
                                                               output.temporaryPath()));
    if (!started) {
      std::fprintf(stderr, "%s: %s\n", program, base::printableText(started.reason()).c_str());
      return 1;
    }
    output.setWriter(encoder.process());
  }
  intro::Intro intro;
  // A show that flashes starts with the warning card over silence, as every player starts
  // it: the video's frame card + n is the show's frame n, over the song's frame n x rate / 60.
  const uint32_t cardFrames = intro::showsWarningCard(show) ? uint32_t{intro::kWarningCardFrames} : 0;
  gfx::Surface card;
  const bool started = (cardFrames == 0 || intro::drawWarningCard(card)) &&
                       (show != nullptr ? intro::startIntroPicture(intro, content, *show, request.seed)
                                        : intro::startIntroPicture(intro, content, request.seed));
  if (!started) {
    std::fprintf(stderr, "%s: out of memory for the picture surfaces\n", program);
    return 1;
  }

  // The music on its own thread and pipe: ffmpeg reads picture and sound in its own
  // order, and one writer for both could wait on one pipe while ffmpeg waits on the other.
  const uint32_t frameCount = request.lastFrame - request.firstFrame + 1;
  // The sound frame each picture step starts at, rounded down where the rate is no
  // multiple of 60.
  const auto soundFrameAt = [&request](int64_t step) { return step * request.soundRate / kStepsPerSecond; };
  const int64_t spanStart = soundFrameAt(request.firstFrame);
  const int64_t spanEnd = soundFrameAt(int64_t{request.lastFrame} + 1);
  const int64_t songStart = soundFrameAt(cardFrames);  // the video's sound frame the song's first plays at
  const int64_t silentFrames = std::max<int64_t>(0, std::min(spanEnd, songStart) - spanStart);
  const int64_t firstSoundFrame = std::max(spanStart, songStart) - songStart;
  const int64_t soundFrames = std::max<int64_t>(0, spanEnd - std::max(spanStart, songStart));
  // Refused until the thread has written the track: a thread that never ran wrote none.
  base::Status soundWritten = base::refuse("no sound track was written");
  EncoderThread sound([&] {
    soundWritten =
        writeSoundTrack(encoder, content.song, request.soundRate, firstSoundFrame, soundFrames, silentFrames);
    encoder.closeSound();
  });

  // Frames before the span are run all the same: each one moves the picture on.
  ProgressLine progress({.unit = ProgressUnit::kFrames,
                         .total = frameCount,
                         .unitsPerSecond = kStepsPerSecond,
                         .delayMs = 0,
                         .shown = progressWanted(request.quiet)});
  bool pictureWritten = true;
  for (uint32_t frame = 0; frame <= request.lastFrame && pictureWritten; ++frame) {
    if (frame < cardFrames && frame < request.firstFrame) continue;  // the card moves nothing on
    const uint8_t* pixels = frame < cardFrames ? card.pixels : intro::runFramePass(intro);
    if (pixels != nullptr && frame >= request.firstFrame) {
      pictureWritten = encoder.writeFrame(pixels, kFrameBytes);
      progress.update(frame + 1 - request.firstFrame);
    }
  }
  progress.finish();
  encoder.closePicture();
  // A failed picture write means ffmpeg has gone, so the sound thread's writes fail too.
  sound.join();
  const base::Result<std::string> encoded = encoder.finish();
  output.setWriter(0);
  if (!encoded || !pictureWritten || !soundWritten) {
    const std::string reason = !encoded          ? encoded.reason()
                               : !pictureWritten ? std::string("ffmpeg stopped taking frames")
                                                 : soundWritten.reason();
    std::fprintf(stderr, "%s: %s: %s; nothing was written\n", program,
                 base::printableText(request.path).c_str(), base::printableText(reason).c_str());
    return 1;
  }
  // ffmpeg's word is not taken for it: what it left must hold every frame it was sent.
  const std::string& cause = *encoded;  // what ffmpeg complained of, if anything
  if (const base::Status checked = checkEncodedVideo(output.temporaryPath(), frameCount); !checked) {
    const std::string& reason = cause.empty() ? checked.reason() : cause;
    std::fprintf(stderr, "%s: %s: %s; nothing was written\n", program,
                 base::printableText(request.path).c_str(), base::printableText(reason).c_str());
    return 1;
  }
  if (const base::Status committed = output.commit(); !committed) {
    std::fprintf(stderr, "%s: %s\n", program, base::printableText(committed.reason()).c_str());
    return 1;
  }
  if (request.quiet) return 0;
  std::fprintf(stderr, "%s: wrote %s (%u frames, %.2f s)\n", program,
               base::printableText(request.path).c_str(), frameCount,
               frameCount / double(kStepsPerSecond));
  return 0;
}
