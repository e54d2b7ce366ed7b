// A DisplayDevice that records every call in order, answers as configured, keeps the lent
// screen rows in memory and hands out queued events, one batch per poll.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "display/display_device.h"

class FakeDisplayDevice : public display::DisplayDevice {
 public:
  // What the fake is like.
  bool opens = true;
  display::OpenedScreen screen{{32, 0x00FF0000, 0x0000FF00, 0x000000FF}, false};
  bool lockSucceeds = true;
  bool lockHasMemory = true;  // false: the lock succeeds but lends no memory
  bool presentsAgain = false;  // presentAgain shows the last frame again
  int32_t pitch = 0;
  std::vector<uint8_t> rows;  // the lent memory
  std::deque<display::DisplayEvents> events;  // one batch per poll; an empty queue polls nothing

  std::vector<std::string> calls;

  bool open(const char* title, int32_t width, int32_t height, display::OpenedScreen& out) override {
    calls.push_back("open " + std::string(title) + " " + std::to_string(width) + "x" + std::to_string(height));
    if (opens) out = screen;
    return opens;
  }
  void takeOver() override { calls.push_back("takeOver"); }
  display::DisplayEvents pollEvents() override {
    calls.push_back("pollEvents");
    if (events.empty()) return display::DisplayEvents{};
    const display::DisplayEvents next = events.front();
    events.pop_front();
    return next;
  }
  void waitWhileInactive() override { calls.push_back("waitWhileInactive"); }
  bool lockRows(display::ScreenRows& out) override {
    calls.push_back("lockRows");
    if (lockSucceeds) out = display::ScreenRows{lockHasMemory ? rows.data() : nullptr, pitch};
    return lockSucceeds;
  }
  void unlockRows(const display::ScreenRows& lent) override {
    calls.push_back(lent.firstRow == rows.data() ? "unlockRows lent" : "unlockRows other");
  }
  bool presentAgain() override {
    calls.push_back("presentAgain");
    return presentsAgain;
  }
  void close() override { calls.push_back("close"); }
};
