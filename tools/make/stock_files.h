// The stock intro files quorrel-make builds on: the two Windows exes and the web page,
// laid out as scripts/build-windows.sh and scripts/build-web.sh lay out dist/, and
// installed that way under share/quorrel/.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"

enum class OutputKind {
  kPack,   // .qpack: the pack itself
  kExe,    // .exe: a stock Windows exe carrying the pack
  kPage,   // .html: the stock page with the pack inside
  kVideo,  // .mkv, .mp4: the intro's picture and song through ffmpeg
};

// The kind OUT's extension (any letter case) asks for; false for any other extension.
bool outputKindFor(const std::string& out, OutputKind& kind);

// Whether a video OUT is an MP4 (else Matroska).
bool isMp4(const std::string& out);
// Whether an exe OUT is a Windows screen saver (.scr).
bool isScreenSaver(const std::string& out);

enum class WindowsArch { kX86, kX64 };

// The stock file an output is made from, relative to a stock folder ("" for a pack or a video).
std::string stockFileName(OutputKind kind, WindowsArch arch);
// Every stock file a folder may hold, relative to it.
std::vector<std::string> allStockFileNames();

// The folders searched for stock files, in order: the one given with --stock alone, else
// the folder of the tool itself (dist/ and the Windows zip put it beside the stock files),
// then ../share/quorrel beside it (an installed tree). Never a folder of the source tree.
std::vector<std::string> stockFolders(const std::string& given, const std::string& ownExecutable);

// A stock file's path in a folder.
std::string stockPath(const std::string& folder, const std::string& name);

// The path of the stock file `name` in the first of folders holding it; refused with a
// one-line reason naming where it was looked for and the script that makes it.
base::Result<std::string> findStockFile(const std::vector<std::string>& folders, const std::string& name);
