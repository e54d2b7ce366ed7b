// quorrel-peer-compare: how alike are our rendering of a module and a peer player's?
//
//   quorrel-peer-compare OURS.wav PEER.wav
//
// Prints one line: the lag (our frame = peer frame + lag), the normalised sample correlation
// over both channels, and the correlation of 20 ms loudness envelopes, each once aligned.
// The lag is looked for within 10 ms, over 2 s from where both have sound.
// Exit status: 0 compared, 2 bad arguments or files.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "files/options.h"
#include "tools/check/audio_compare.h"
#include "tools/check/pcm_file.h"

namespace {

constexpr const char* kUsage =
    "usage: quorrel-peer-compare OURS.wav PEER.wav\n"
    "prints: lag_frames sample_correlation envelope_correlation\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  const files::CommandLine table = {.program = "quorrel-peer-compare",
                             .usage = kUsage,
                             .operand = [&files](std::string_view file) -> base::Status {
                               if (files.size() == 2) return base::refuse("want two files, OURS.wav PEER.wav");
                               files.emplace_back(file);
                               return {};
                             },
                             .check = [&files](const files::GivenOptions&) -> base::Status {
                               if (files.size() == 2) return {};
                               return base::refuse(std::string(files.empty() ? "OURS.wav" : "PEER.wav") +
                                                   ": is missing; want two files, OURS.wav PEER.wav");
                             }};
  if (const std::optional<int> status = files::readCommandLine(table, files::argumentsOf(argc, argv))) return *status;
  base::Result<PcmClip> oursRead = readPcmFile(files[0], 44100);
  base::Result<PcmClip> peerRead = oursRead ? readPcmFile(files[1], 44100) : base::refuse(oursRead.reason());
  if (!peerRead) {
    std::fprintf(stderr, "quorrel-peer-compare: %s\n", peerRead.reason().c_str());
    return 2;
  }
  const PcmClip& ours = *oursRead;
  const PcmClip& peer = *peerRead;
  if (ours.framesPerSecond != peer.framesPerSecond || ours.framesPerSecond <= 0) {
    std::fprintf(stderr, "quorrel-peer-compare: the two files run at different rates\n");
    return 2;
  }
  const double rate = peer.framesPerSecond;
  // Players start a module within a few milliseconds of each other: a wider search only
  // finds lags where a repeating pattern happens to line up with itself.
  const size_t envelopeFrames = size_t(0.02 * rate);
  const AudioMatch match = matchRenderings(ours, peer, size_t(0.01 * rate), size_t(2.0 * rate), envelopeFrames);
  const double envelope = envelopeCorrelation(ours, peer, match.offsetFrames, envelopeFrames);
  std::printf("%lld %.4f %.4f\n", static_cast<long long>(match.offsetFrames), match.correlation,
              envelope);
  return 0;
}
