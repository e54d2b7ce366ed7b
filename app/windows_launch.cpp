#include "app/windows_launch.h"

#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

char lowered(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// A window handle as Windows writes it on a screen saver's command line: decimal, or hex
// after 0x. Nothing for an empty, malformed, zero or out-of-range number.
std::optional<uintptr_t> windowNumber(const std::string& text) {
  size_t at = 0;
  uintptr_t base = 10;
  if (text.size() > 2 && text[0] == '0' && lowered(text[1]) == 'x') {
    base = 16;
    at = 2;
  }
  if (at >= text.size()) return std::nullopt;
  uintptr_t value = 0;
  for (; at < text.size(); ++at) {
    const char c = lowered(text[at]);
    uintptr_t digit;
    if (c >= '0' && c <= '9') digit = static_cast<uintptr_t>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<uintptr_t>(c - 'a' + 10);
    else return std::nullopt;
    if (value > (std::numeric_limits<uintptr_t>::max() - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  if (value == 0) return std::nullopt;
  return value;
}

// The window's arguments, when --window is among them: --scale's value (an unknown one
// keeps fit) and a pack. False, launch untouched, without --window.
bool readWindowArguments(const std::vector<std::string>& arguments, WindowsLaunch& launch) {
  bool window = false;
  bool wholeFactor = false;
  std::string pack;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--window") {
      window = true;
    } else if (arguments[i] == "--scale" && i + 1 < arguments.size()) {
      wholeFactor = arguments[++i] == "integer";
    } else {
      pack = arguments[i];
    }
  }
  if (!window) return false;
  launch.mode = LaunchMode::kWindow;
  launch.wholeFactor = wholeFactor;
  launch.pack = pack;
  return true;
}

}  // namespace

bool isScreenSaverName(const std::string& fileName) {
  if (fileName.size() < 4) return false;
  const std::string tail = fileName.substr(fileName.size() - 4);
  return tail[0] == '.' && lowered(tail[1]) == 's' && lowered(tail[2]) == 'c' && lowered(tail[3]) == 'r';
}

WindowsLaunch readWindowsLaunch(const std::vector<std::string>& arguments, bool namedScreenSaver) {
  WindowsLaunch launch;
  if (arguments.empty()) {
    if (namedScreenSaver) launch.mode = LaunchMode::kSettings;
    return launch;
  }
  const std::string& first = arguments[0];
  if (readWindowArguments(arguments, launch)) return launch;
  // A screen-saver switch: one letter after / or -, then nothing, or :NUMBER.
  const bool switchLike = first.size() >= 2 && (first[0] == '/' || first[0] == '-') &&
                          (first.size() == 2 || first[2] == ':');
  const char letter = switchLike ? lowered(first[1]) : '\0';
  if (letter == 's' || letter == 'p' || letter == 'c') {
    std::string number;
    if (first.size() > 3) number = first.substr(3);
    else if (first.size() == 2 && arguments.size() >= 2) number = arguments[1];
    const std::optional<uintptr_t> window = windowNumber(number);
    if (letter == 's') {
      launch.mode = LaunchMode::kSaver;
    } else if (letter == 'p') {
      launch.mode = window ? LaunchMode::kPreview : LaunchMode::kNothing;
      launch.window = window.value_or(0);
    } else {
      launch.mode = LaunchMode::kSettings;
      launch.window = window.value_or(0);
    }
    return launch;
  }
  // The intro as before: a lone argument may be a pack dropped on the exe.
  if (arguments.size() == 1) launch.pack = first;
  return launch;
}
