#include "tools/make/make_options.h"

#include "tools/import/content_import.h"

namespace {

// One option that takes a value; empty text when it was taken, else the complaint.
std::string takeValue(std::string_view option, std::string_view value, MakeOptions& options) {
  const auto file = [&](std::string& field) {
    if (value.empty()) return optionComplaint(option, value, "needs a file name");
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
    if (value.empty()) return optionComplaint(option, value, "needs a folder");
    options.stock = value;
    return {};
  }
  if (option == "--title") {
    options.title = std::string(value);
    return {};
  }
  if (option == "--logo-key") {
    const base::Result<uint32_t> key = parseLogoKey(value);
    if (!key) return optionComplaint(option, value, key.reason());
    options.logoKey = *key;
    return {};
  }
  if (option == "--arch") {
    if (value == "x86") options.arch = WindowsArch::kX86;
    else if (value == "x64") options.arch = WindowsArch::kX64;
    else return optionComplaint(option, value, "want x86 or x64");
    return {};
  }
  // The video's options, as quorrel-capture takes them.
  if (options.videoOptionGiven.empty()) options.videoOptionGiven = option;
  return takeVideoOption(option, value, options.video);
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
  if (options.out.empty()) return "--out is required (see quorrel-make --help)";
  if (options.logoKey && options.logo.empty()) return "--logo-key goes with --logo";
  if (options.font.empty() != options.glyphs.empty()) return "--font and --glyphs go together";
  if (!options.kindKnown) return {};  // OUT itself is refused, after the arguments
  if (archGiven && options.kind != OutputKind::kExe) return "--arch goes with an .exe OUT";
  if (!options.videoOptionGiven.empty() && options.kind != OutputKind::kVideo) {
    return options.videoOptionGiven + ": goes with a .mkv or .mp4 OUT";
  }
  if (options.video.haveSpan && options.video.seconds > 0) return "--seconds and --frames: give one, not both";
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
      complaint = shownArgument(option) + ": unknown argument (see quorrel-make --help)";
      return ParseResult::kRefused;
    }
    if (i + 1 >= arguments.size()) {
      complaint = option + ": needs a value";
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
