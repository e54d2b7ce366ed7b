// quorrel-make: an intro of one's own from one command. Reads the given text, logo, font,
// song and title over the built-in show (or a pack), checks all of them, then writes the
// pack, a Windows exe carrying it, the web page carrying it, or its video.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/pack.h"
#include "audio/audio_stream.h"
#include "base/utf8.h"
#include "files/exe_pack.h"
#include "gfx/frame.h"
#include "intro/show_flashes.h"
#include "tools/common/output_file.h"
#include "tools/import/show_file.h"
#include "tools/make/make_content.h"
#include "tools/make/make_options.h"
#include "tools/make/native_files.h"
#include "tools/make/stock_files.h"
#include "tools/make/web_page.h"
#include "tools/video/video_export.h"

namespace {

constexpr std::string_view kUsage =
    "usage: quorrel-make [--pack FILE] [--text FILE] [--logo FILE.png [--logo-key RRGGBB]]\n"
    "                    [--font FILE.png --glyphs FILE.txt] [--song FILE.xm] [--show FILE.toml]\n"
    "                    [--title TEXT] [--arch x86|x64] [--stock DIR] [VIDEO OPTIONS]\n"
    "                    [--allow-flashes] [--quiet] --out OUT\n"
    "  Makes an intro of your own: the built-in one with each part you give replaced.\n"
    "  OUT's extension says what is made:\n"
    "    .qpack        the pack: text, logo, font, song and title in one file, which\n"
    "                  quorrel-intro, quorrel-capture and quorrel-render take with --pack\n"
    "    .exe          the Windows intro carrying the pack, one file that runs on its own\n"
    "    .scr          the same exe as a Windows screen saver (install it from its menu)\n"
    "    .html         the web page carrying the pack, one file\n"
    "    .mkv, .mp4    the video of the intro (needs ffmpeg)\n"
    "  --pack FILE      start from this pack (or an exe carrying one) instead of the built-in show\n"
    "  --text FILE      the scroll text, UTF-8, at most 64 KiB; line breaks show as gaps; a\n"
    "                   character the built-in font lacks takes the full built-in font (all of\n"
    "                   Latin-1); with a --font, lower case the font lacks shows as upper case\n"
    "                   and other characters must be in the font\n"
    "  --logo FILE.png  the logo, any PNG up to 640x300; alpha 128 and above is opaque; it is\n"
    "                   quantised to a palette of its own and the colour error is printed\n"
    "  --logo-key RRGGBB  the logo colour drawn transparent, instead of by alpha\n"
    "  --font FILE.png  the font sheet, up to 320x256, quantised to the font's 10 colours\n"
    "  --glyphs FILE    the glyph table: one glyph a line, as assets/glyph_table.txt, with the\n"
    "                   character it draws\n"
    "  --song FILE.xm   the song: any module quorrel-render plays, at most 16 MiB\n"
    "  --show FILE.toml the show drawn (docs/show-format.md): its scenes, effects, scrollers and\n"
    "                   logo, over the content made; it is checked for flashing first\n"
    "  --allow-flashes  make a show that flashes all the same (never a .scr): the intro, the\n"
    "                   page and the video start with a 5 s warning card, then the show; a\n"
    "                   warning line says so, even with --quiet\n"
    "  --title TEXT     the name of the window and the page (default QuorrelCracktro)\n"
    "  --arch A         x86 (default: runs on every Windows) or x64, for an .exe\n"
    "  --stock DIR      the folder with QuorrelCracktro-x86.exe, QuorrelCracktro-x64.exe and\n"
    "                   web/QuorrelCracktro.html; by default the tool's own folder, then\n"
    "                   ../share/quorrel beside it\n"
    "  VIDEO OPTIONS, as quorrel-capture --video takes them:\n"
    "  --seconds S | --frames A-B   the first S seconds (default 10) or frames A to B\n"
    "  --seed N                     start-up tick count for the random cursor (default 0)\n"
    "  --preset lossless|share      lossless .mkv (default) or H.264 + AAC (default for .mp4)\n"
    "  --size WxH                   the video's size, 640x480 to 7680x4320 (640x480 lossless,\n"
    "                               1920x1080 share)\n"
    "  --rate HZ                    the sound's frames per second, 8000..192000 (44100)\n"
    "  --quiet          only refusals: no notes on the inputs, no progress line (shown on a\n"
    "                   terminal while a video is made) and no line for OUT written\n"
    "  --help, -h       this text\n"
    "  --version        the version\n"
    "  Every input is read and checked before anything is written; OUT is written beside\n"
    "  its name and renamed into place when complete.\n"
    "Exit status: 0 made, 1 OUT could not be written (or ffmpeg is missing), 2 bad arguments\n"
    "or a refused input (nothing is written then).\n";

constexpr const char* kProgram = "quorrel-make";

int refuse(const std::string& file, const std::string& reason) {
  std::fprintf(stderr, "%s: %s: %s\n", kProgram, base::printableText(file).c_str(),
               base::printableText(reason).c_str());
  return 2;
}

// OUT must not be any file the run reads: an input, or a stock file it could be made from.
bool outNamesAnInput(const MakeOptions& options, const std::vector<std::string>& folders) {
  std::vector<std::string> read = inputPaths(options);
  for (const std::string& folder : folders) {
    for (const std::string& name : allStockFileNames()) read.push_back(stockPath(folder, name));
  }
  for (const std::string& path : read) {
    if (sameFile(options.out, path)) return true;
  }
  return false;
}

base::Status writeOutput(const std::string& out, std::span<const uint8_t> bytes) {
  OutputFile output;
  if (base::Status opened = output.open(out); !opened) return opened;
  // A failed write is told by the commit, with its cause.
  output.write(bytes.data(), bytes.size());
  return output.commit();
}

// The bytes of OUT made from the pack and, for an exe or a page, the stock file.
int makeFromStock(const MakeOptions& options, const std::string& stockPath, std::span<const uint8_t> pack,
                  const std::string& title, std::vector<uint8_t>& made) {
  const base::Result<std::vector<uint8_t>> stock = readWholeFile(stockPath, kMaxInputFileBytes);
  if (!stock) return refuse(stockPath, stock.reason());
  if (options.kind == OutputKind::kExe) {
    base::Result<std::vector<uint8_t>> carrying = files::carryPack(*stock, pack);
    if (!carrying) return refuse(stockPath, carrying.reason());
    made = std::move(*carrying);
    return 0;
  }
  const std::string_view stockPage(reinterpret_cast<const char*>(stock->data()), stock->size());
  const base::Result<std::string> page = embedPackInPage(stockPage, pack, title);
  if (!page) return refuse(stockPath, page.reason());
  made.assign(page->begin(), page->end());
  return 0;
}

// What each part takes in the pack, so a user sees what makes an output big.
std::string describeParts(std::span<const uint8_t> pack) {
  const std::optional<assets::PackPartSizes> sizes = assets::packPartSizes(pack);
  if (!sizes) return "a pack";
  std::string parts = "texts " + std::to_string(sizes->texts) + ", logo " + std::to_string(sizes->logo) + ", fonts " +
                      std::to_string(sizes->fonts) + ", song " + std::to_string(sizes->song);
  if (sizes->show > 0) parts += ", show " + std::to_string(sizes->show);
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  // 1. The command line.
  MakeOptions options;
  const std::optional<int> status = files::readCommandLine(makeCommandLine(options, kUsage), commandLineArguments(argc, argv));
  if (status) return *status;
  if (!options.kindKnown) return refuse(options.out, "OUT must end in .qpack, .exe, .scr, .html, .mkv or .mp4");
  VideoRequest& request = options.videoRequest;
  request.path = options.out;
  request.program = kProgram;
  request.inputs = inputPaths(options);
  request.quiet = options.quiet;
  std::string complaint;

  // 2. Every input read and checked, then the stock file found, before anything is written.
  std::vector<std::string> notes;
  bool fullFont = false;
  const base::Result<assets::PackContent> gathered = gatherContent(options, notes, fullFont);
  if (!gathered) {
    std::fprintf(stderr, "%s: %s\n", kProgram, base::printableText(gathered.reason()).c_str());
    return 2;
  }
  const assets::IntroContent& content = gathered->content;
  // The show file's show, drawn over the content made; else the starting pack's. A show
  // makes a version 2 pack that draws it; without one, the pack is version 1.
  std::optional<assets::ShowContent> madeShow = gathered->show;
  std::vector<std::string> showInputs;
  if (!options.show.empty()) {
    base::Result<ShowFile> read = readShowFile(options.show, content);
    if (!read) {
      std::fprintf(stderr, "%s: %s\n", kProgram, base::printableText(read.reason()).c_str());
      return 2;
    }
    madeShow = std::move(read->show);
    showInputs = std::move(read->inputs);
    request.inputs.insert(request.inputs.end(), showInputs.begin(), showInputs.end());
  }
  const assets::ShowContent* show = madeShow ? &*madeShow : nullptr;
  // A show that flashes is refused before anything is written: it could harm a viewer.
  // Asked to make it all the same, it is made so that every player warns first (and no
  // screen saver is made of it, which starts with nobody there to read a warning).
  std::string flashWarning;
  if (madeShow) {
    const std::string showName = options.show.empty() ? options.pack : options.show;
    // A show the frame pass cannot draw is refused as such, never made as one that flashes.
    if (const base::Status drawable = assets::checkShowContent(*madeShow); !drawable) return refuse(showName, drawable.reason());
    const base::Result<int64_t> calm = intro::checkShowFlashes(content, *madeShow);
    madeShow->flashes = !calm;
    if (!calm && !options.allowFlashes) return refuse(showName, calm.reason());
    if (!calm && isScreenSaver(options.out)) {
      return refuse(options.out, "a screen saver is never made of a show that flashes, even with --allow-flashes");
    }
    if (!calm) {
      flashWarning = base::printableText(showName) + ": warning: made with --allow-flashes, it starts with a warning card: " +
                     base::printableText(calm.reason());
    }
  }
  // Told even with --quiet: whoever hands the output on should know it flashes.
  if (!flashWarning.empty()) std::fprintf(stderr, "%s: %s\n", kProgram, flashWarning.c_str());
  for (const std::string& note : options.quiet ? std::vector<std::string>{} : notes)
    std::fprintf(stderr, "%s: %s\n", kProgram, base::printableText(note).c_str());
  const std::vector<std::string> folders = stockFolders(options.stock, ownExecutablePath());
  if (outNamesAnInput(options, folders) ||
      std::any_of(showInputs.begin(), showInputs.end(), [&](const std::string& input) { return sameFile(options.out, input); })) {
    return refuse(options.out, "is one of the files read; name another OUT");
  }
  std::string stockPath;
  const std::string stockName = stockFileName(options.kind, options.arch);
  if (!stockName.empty()) {
    base::Result<std::string> found = findStockFile(folders, stockName);
    if (!found) {
      std::fprintf(stderr, "%s: %s\n", kProgram, base::printableText(found.reason()).c_str());
      return 2;
    }
    stockPath = std::move(*found);
  }

  // 3. OUT.
  const std::string fontNote =
      fullFont ? " with the full built-in font (" + std::to_string(content.font.glyphs.size()) + " glyphs)" : "";
  if (options.kind == OutputKind::kVideo) {
    if (fullFont) std::fprintf(stderr, "%s: %s: drawn%s\n", kProgram, base::printableText(options.text).c_str(), fontNote.c_str());
    return exportVideo(request, content, show);
  }
  const std::vector<uint8_t> pack = assets::writePack(content, show);
  std::vector<uint8_t> made;
  if (options.kind != OutputKind::kPack) {
    const int status = makeFromStock(options, stockPath, pack, content.title, made);
    if (status != 0) return status;
  }
  const std::span<const uint8_t> bytes = options.kind == OutputKind::kPack ? std::span<const uint8_t>(pack) : made;
  if (const base::Status written = writeOutput(options.out, bytes); !written) {
    std::fprintf(stderr, "%s: %s\n", kProgram, base::printableText(written.reason()).c_str());
    return 1;
  }
  if (options.quiet) return 0;
  std::fprintf(stderr, "%s: wrote %s (%zu bytes: %s)%s\n", kProgram, base::printableText(options.out).c_str(), bytes.size(),
               describeParts(pack).c_str(), fontNote.c_str());
  return 0;
}
