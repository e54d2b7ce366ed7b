#include "tools/make/stock_files.h"

#include <algorithm>

#include "tools/make/native_files.h"

namespace {

// Lower case of ASCII letters only: a file name's extension compared without the locale.
std::string lowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

// Paths are handled as UTF-8 text, the same on every system: a Windows path's folders may be
// parted by either slash.
constexpr const char* kSeparators = "/\\";

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of(kSeparators);
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

std::string joined(const std::string& folder, const std::string& name) {
  std::string path = folder;
  if (!path.empty() && path.find_last_of(kSeparators) != path.size() - 1) path.push_back('/');
  path.append(name);
  return path;
}

// The script that makes a stock file, for the line that says it is missing.
const char* scriptMaking(const std::string& name) {
  return name.find(".html") != std::string::npos ? "scripts/build-web.sh" : "scripts/build-windows.sh";
}

// The extension of a path's last name, in lower case, with its dot; empty when it has none.
std::string extensionOf(const std::string& path) {
  const size_t slash = path.find_last_of(kSeparators);
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return lowerAscii(path.substr(dot));
}

}  // namespace

bool isMp4(const std::string& out) { return extensionOf(out) == ".mp4"; }
bool isScreenSaver(const std::string& out) { return extensionOf(out) == ".scr"; }

bool outputKindFor(const std::string& out, OutputKind& kind) {
  const std::string extension = extensionOf(out);
  if (extension == ".qpack") kind = OutputKind::kPack;
  else if (extension == ".exe" || extension == ".scr") kind = OutputKind::kExe;  // .scr: a screen saver
  else if (extension == ".html") kind = OutputKind::kPage;
  else if (extension == ".mkv" || extension == ".mp4") kind = OutputKind::kVideo;
  else return false;
  return true;
}

std::string stockFileName(OutputKind kind, WindowsArch arch) {
  switch (kind) {
    case OutputKind::kExe:
      return arch == WindowsArch::kX64 ? "QuorrelCracktro-x64.exe" : "QuorrelCracktro-x86.exe";
    case OutputKind::kPage: return "web/QuorrelCracktro.html";
    case OutputKind::kPack:
    case OutputKind::kVideo: break;
  }
  return {};
}

std::vector<std::string> allStockFileNames() {
  return {"QuorrelCracktro-x86.exe", "QuorrelCracktro-x64.exe", "web/QuorrelCracktro.html"};
}

std::vector<std::string> stockFolders(const std::string& given, const std::string& ownExecutable) {
  if (!given.empty()) return {given};
  if (ownExecutable.empty()) return {};
  const std::string beside = folderOf(ownExecutable);
  return {beside, joined(joined(folderOf(beside), "share"), "quorrel")};
}

std::string stockPath(const std::string& folder, const std::string& name) { return joined(folder, name); }

base::Result<std::string> findStockFile(const std::vector<std::string>& folders, const std::string& name) {
  std::string searched;
  for (const std::string& folder : folders) {
    std::string candidate = joined(folder, name);
    if (isRegularFile(candidate)) return candidate;
    if (!searched.empty()) searched.append(" nor in ");
    searched.append(folder);
  }
  if (searched.empty()) searched = "any folder (the tool cannot tell where it is; give --stock DIR)";
  std::string reason = name;
  reason.append(" not found in ");
  reason.append(searched);
  reason.append(": run ");
  reason.append(scriptMaking(name));
  reason.append(" (or name the folder holding it with --stock DIR)");
  return base::refuse(std::move(reason));
}
