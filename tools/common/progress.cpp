#include "tools/common/progress.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string_view>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr int64_t kRedrawMs = 100;

std::string speedText(double timesRealtime) {
  char text[32];
  if (timesRealtime < 10) {
    std::snprintf(text, sizeof text, "%.2fx", timesRealtime);
  } else if (timesRealtime < 100) {
    std::snprintf(text, sizeof text, "%.1fx", timesRealtime);
  } else {
    std::snprintf(text, sizeof text, "%.0fx", timesRealtime);
  }
  return text;
}

// M:SS, or H:MM:SS from an hour on; a part of a second left counts as a whole one.
std::string durationText(double seconds) {
  const auto whole = static_cast<long long>(std::ceil(seconds));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

}  // namespace

std::string progressText(ProgressUnit unit, int64_t done, int64_t total, int64_t unitsPerSecond,
                         double elapsedSeconds) {
  const int64_t percent = total > 0 ? done * 100 / total : 100;
  char amount[64];
  if (unit == ProgressUnit::kFrames) {
    std::snprintf(amount, sizeof amount, "%lld/%lld frames", static_cast<long long>(done),
                  static_cast<long long>(total));
  } else {
    std::snprintf(amount, sizeof amount, "%.1f/%.1f s", double(done) / double(unitsPerSecond),
                  double(total) / double(unitsPerSecond));
  }
  std::string speed = "--x";
  std::string left = "--:--";
  if (done > 0 && elapsedSeconds > 0) {
    const double unitsPerWallSecond = double(done) / elapsedSeconds;
    speed = speedText(unitsPerWallSecond / double(unitsPerSecond));
    left = durationText(double(total - done) / unitsPerWallSecond);
  }
  char text[160];
  std::snprintf(text, sizeof text, "%3lld%% %s, %s realtime, %s left",
                static_cast<long long>(percent), amount, speed.c_str(), left.c_str());
  return text;
}

bool progressWanted(bool quiet) {
#ifdef _WIN32
  return !quiet && _isatty(_fileno(stderr)) != 0;
#else
  return !quiet && isatty(STDERR_FILENO) != 0;
#endif
}

int64_t progressDelayMs(int64_t usual) {
  const char* given = std::getenv("QUORREL_PROGRESS_AFTER_MS");
  if (given == nullptr || *given == '\0') return usual;
  char* end = nullptr;
  const long long value = std::strtoll(given, &end, 10);
  return *end == '\0' && value >= 0 ? value : usual;
}

int64_t ProgressLine::steadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

ProgressLine::ProgressLine(const Setup& setup, std::FILE* out, Clock clock)
    : setup_(setup), out_(out), clock_(std::move(clock)), startMs_(clock_()) {}

void ProgressLine::update(int64_t done) {
  done_ = done;
  if (!setup_.shown || finished_) return;
  const int64_t now = clock_();
  if (now - startMs_ < setup_.delayMs) return;
  if (drawn_ && now - lastDrawMs_ < kRedrawMs) return;
  draw(done, now);
}

void ProgressLine::finish() {
  if (finished_) return;
  finished_ = true;
  if (!drawn_) return;
  draw(done_, clock_());
  std::fputc('\n', out_);
  std::fflush(out_);
}

void ProgressLine::draw(int64_t done, int64_t now) {
  const std::string text = progressText(setup_.unit, done, setup_.total, setup_.unitsPerSecond,
                                        double(now - startMs_) / 1000.0);
  std::fputc('\r', out_);
  std::fputs(text.c_str(), out_);
#ifdef _WIN32
  // A Windows console takes no escape sequences unless told to: the rest of a longer line
  // drawn before is written over with spaces.
  if (drawnLength_ > text.size())
    std::fprintf(out_, "%*s", static_cast<int>(drawnLength_ - text.size()), "");
#else
  std::fputs("\033[K", out_);
#endif
  std::fflush(out_);
  drawnLength_ = text.size();
  lastDrawMs_ = now;
  drawn_ = true;
}
