// A video of one content (quorrel-capture --video, quorrel-make OUT.mkv): the intro's picture,
// drawn with the show given or the built-in choreography, and the song in one file,
// frame n of the picture at n/60 s and the song's frame n x soundRate / 60 under it (735 n
// at 44,100 Hz). A show that flashes starts, as in every player, with the warning card over
// silence for kWarningCardFrames frames: the video's frame 300 + n is then the show's frame
// n, over the song's frame n x soundRate / 60, and a span's frames count from the card's
// first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/content.h"
#include "assets/show.h"
#include "tools/video/video_encoder.h"

struct VideoRequest {
  std::string path;     // the target; written beside it and renamed when complete
  uint32_t firstFrame;  // the video's frames counted from start-up (the card's first), both ends included
  uint32_t lastFrame;
  uint32_t seed;        // start-up tick count for the random cursor
  int32_t soundRate;    // frames per second of the sound track, as quorrel-render --rate
  VideoPreset preset;
  VideoContainer container;
  VideoLayout layout;
  std::string program = "quorrel-capture";  // the name the messages start with
  std::vector<std::string> inputs;  // files the run reads, which the target must not be
  bool quiet = false;  // only refusals: no progress line, no line for the file written
};

// Exit status: 0 written, 1 ffmpeg missing or failing, the target refused, or interrupted.
// show: the show drawn (a pack's), or null for the built-in choreography.
int exportVideo(const VideoRequest& request, const assets::IntroContent& content,
                const assets::ShowContent* show = nullptr);
