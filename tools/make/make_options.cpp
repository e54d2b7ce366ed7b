#include "tools/make/make_options.h"

#include "tools/import/content_import.h"

namespace {

constexpr std::string_view kProgram = "quorrel-make";

base::Status takeLogoKey(std::string_view value, std::optional<uint32_t>& key) {
  const base::Result<uint32_t> parsed = parseLogoKey(value);
  if (!parsed) return base::refuse(parsed.reason());
  key = *parsed;
  return {};
}

// What only OUT's extension tells: the Windows architecture goes with an exe, the video's
// options with a video, which is then planned.
base::Status checkForOut(const files::GivenOptions& given, MakeOptions& options) {
  options.kindKnown = outputKindFor(options.out, options.kind);
  if (!options.kindKnown) return {};  // OUT itself is refused, after the arguments
  if (given.has("--arch") && options.kind != OutputKind::kExe) {
    return files::refuseValue("--arch", given.valueOf("--arch"), "goes with an .exe OUT");
  }
  if (options.kind != OutputKind::kVideo) {
    for (const files::Option& video : videoOptionEntries(options.video)) {
      for (std::string_view name : given.names) {
        if (name == video.name) return files::refuseValue(name, given.valueOf(name), "goes with a .mkv or .mp4 OUT");
      }
    }
    return {};
  }
  return planVideoRequest(options.video, isMp4(options.out) ? VideoContainer::kMp4 : VideoContainer::kMatroska,
                          options.videoRequest);
}

}  // namespace

files::CommandLine makeCommandLine(MakeOptions& options, std::string_view usage) {
  std::vector<files::Option> entries = {
      {.name = "--pack", .value = files::readName(options.pack, "needs a file name")},
      {.name = "--text", .value = files::readName(options.text, "needs a file name")},
      {.name = "--logo", .value = files::readName(options.logo, "needs a file name")},
      {.name = "--logo-key",
       .value = files::readWith([&options](std::string_view value) { return takeLogoKey(value, options.logoKey); }),
       .needs = {"--logo"}},
      {.name = "--font", .value = files::readName(options.font, "needs a file name"), .needs = {"--glyphs"}},
      {.name = "--glyphs", .value = files::readName(options.glyphs, "needs a file name"), .needs = {"--font"}},
      {.name = "--song", .value = files::readName(options.song, "needs a file name")},
      {.name = "--show", .value = files::readName(options.show, "needs a file name")},
      {.name = "--title", .value = files::readWith([&options](std::string_view value) -> base::Status {
         options.title = std::string(value);
         return {};
       })},
      {.name = "--arch",
       .value = files::readChoice<WindowsArch>(options.arch, {{"x86", WindowsArch::kX86}, {"x64", WindowsArch::kX64}},
                                        "want x86 or x64")},
      {.name = "--stock", .value = files::readName(options.stock, "needs a folder")},
      {.name = "--out", .value = files::readName(options.out, "needs a file name")},
      {.name = "--quiet", .value = files::setFlag(options.quiet)},
      {.name = "--allow-flashes", .value = files::setFlag(options.allowFlashes)},
  };
  for (files::Option& video : videoOptionEntries(options.video)) entries.push_back(std::move(video));
  return {.program = kProgram,
          .usage = usage,
          .options = std::move(entries),
          .required = {"--out"},
          .check = [&options](const files::GivenOptions& given) { return checkForOut(given, options); }};
}

std::vector<std::string> inputPaths(const MakeOptions& options) {
  std::vector<std::string> paths;
  for (const std::string* path : {&options.pack, &options.text, &options.logo, &options.font, &options.glyphs,
                                  &options.song, &options.show}) {
    if (!path->empty()) paths.push_back(*path);
  }
  return paths;
}
