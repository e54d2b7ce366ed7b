#include "tools/make/make_options.h"

#include <charconv>
#include <cstdlib>

#include "audio/audio_stream.h"
#include "tools/import/content_import.h"

namespace {

constexpr uint32_t kMaxFrame = 99'999'999;

bool parseNumber(std::string_view text, uint32_t& value) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool parseSize(std::string_view text, int32_t& width, int32_t& height) {
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  uint32_t w = 0, h = 0;
  if (!parseNumber(text.substr(0, x), w) || !parseNumber(text.substr(x + 1), h)) return false;
  if (w > 100000 || h > 100000) return false;
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
  return true;
}

bool parseSpan(std::string_view text, uint32_t& first, uint32_t& last) {
  const size_t dash = text.find('-');
  if (dash == std::string_view::npos) return false;
  return parseNumber(text.substr(0, dash), first) && parseNumber(text.substr(dash + 1), last) && first <= last &&
         last <= kMaxFrame;
}

std::string quoted(std::string_view text) {
  std::string line("'");
  line.append(text);
  line.push_back('\'');
  return line;
}

// One option that takes a value; empty text when it was taken, else the complaint.
std::string takeValue(std::string_view option, std::string_view value, MakeOptions& options) {
  const auto file = [&](std::string& field) {
    if (value.empty()) return std::string(option).append(" needs a file name");
    field = value;
    return std::string();
  };
  if (option == "--pack") return file(options.pack);
  if (option == "--text") return file(options.text);
  if (option == "--logo") return file(options.logo);
  if (option == "--font") return file(options.font);
  if (option == "--glyphs") return file(options.glyphs);
  if (option == "--song") return file(options.song);
  if (option == "--out") return file(options.out);
  if (option == "--stock") {
    if (value.empty()) return "--stock needs a folder";
    options.stock = value;
    return {};
  }
  if (option == "--title") {
    options.title = std::string(value);
    return {};
  }
  if (option == "--logo-key") {
    LogoOptions logo;
    std::string reason;
    if (!parseLogoKey(value, logo, reason)) return "bad --logo-key " + quoted(value) + ": " + reason;
    options.logoKey = logo.key;
    return {};
  }
  if (option == "--arch") {
    if (value == "x86") options.arch = WindowsArch::kX86;
    else if (value == "x64") options.arch = WindowsArch::kX64;
    else return "bad --arch " + quoted(value) + " (want x86 or x64)";
    return {};
  }
  // The video's options, as quorrel-capture takes them.
  options.videoOptionGiven = true;
  if (option == "--frames") {
    if (!parseSpan(value, options.firstFrame, options.lastFrame)) {
      return "bad --frames " + quoted(value) + " (want one span A-B, frames up to " + std::to_string(kMaxFrame) + ")";
    }
    options.haveSpan = true;
  } else if (option == "--seconds") {
    const std::string text(value);
    char* end = nullptr;
    options.seconds = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !(options.seconds * 60 >= 1) || options.seconds > 86400) {
      return "bad length " + quoted(value) + " (want seconds, at least one frame, at most 86400)";
    }
  } else if (option == "--seed") {
    if (!parseNumber(value, options.seed)) return "bad seed " + quoted(value) + " (want 0..4294967295)";
  } else if (option == "--preset") {
    if (value != "lossless" && value != "share") return "bad preset " + quoted(value) + " (want lossless or share)";
    options.preset = value;
  } else if (option == "--rate") {
    uint32_t rate = 0;
    if (!parseNumber(value, rate) || rate < uint32_t{kLowestOutputRate} || rate > uint32_t{kHighestOutputRate}) {
      return "bad --rate " + quoted(value) + " (want whole frames per second, 8000..192000)";
    }
    options.rate = static_cast<int32_t>(rate);
  } else if (option == "--size") {
    if (!parseSize(value, options.width, options.height)) return "bad size " + quoted(value) + " (want e.g. 1920x1080)";
  }
  return {};
}

bool takesValue(std::string_view option) {
  for (std::string_view known : {"--pack", "--text", "--logo", "--logo-key", "--font", "--glyphs", "--song",
                                 "--title", "--arch", "--stock", "--out", "--frames", "--seconds", "--seed",
                                 "--preset", "--size", "--rate"}) {
    if (option == known) return true;
  }
  return false;
}

// Options that only make sense together, and with the output OUT names.
std::string checkCombinations(const MakeOptions& options, bool archGiven) {
  if (options.out.empty()) return "--out is required (try --help)";
  if (options.logoKey && options.logo.empty()) return "--logo-key goes with --logo";
  if (options.font.empty() != options.glyphs.empty()) return "--font and --glyphs go together";
  if (!options.kindKnown) return {};  // OUT itself is refused, after the arguments
  if (archGiven && options.kind != OutputKind::kExe) return "--arch goes with an .exe OUT";
  if (options.videoOptionGiven && options.kind != OutputKind::kVideo) {
    return "--frames, --seconds, --seed, --preset, --size and --rate go with a .mkv or .mp4 OUT";
  }
  if (options.haveSpan && options.seconds > 0) return "give --seconds or --frames, not both";
  return {};
}

}  // namespace

ParseResult parseMakeOptions(const std::vector<std::string>& arguments, MakeOptions& options,
                             std::string& complaint) {
  bool archGiven = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    if (option == "--help" || option == "-h") return ParseResult::kHelp;
    if (option == "--version") return ParseResult::kVersion;
    if (!takesValue(option)) {
      complaint = "unknown argument " + quoted(option);
      return ParseResult::kRefused;
    }
    if (i + 1 >= arguments.size()) {
      complaint = option + " needs a value";
      return ParseResult::kRefused;
    }
    archGiven = archGiven || option == "--arch";
    complaint = takeValue(option, arguments[++i], options);
    if (!complaint.empty()) return ParseResult::kRefused;
  }
  options.kindKnown = outputKindFor(options.out, options.kind);
  complaint = checkCombinations(options, archGiven);
  return complaint.empty() ? ParseResult::kRun : ParseResult::kRefused;
}

std::vector<std::string> inputPaths(const MakeOptions& options) {
  std::vector<std::string> paths;
  for (const std::string* path : {&options.pack, &options.text, &options.logo, &options.font, &options.glyphs,
                                  &options.song}) {
    if (!path->empty()) paths.push_back(*path);
  }
  return paths;
}
