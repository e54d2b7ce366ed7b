// DirectDrawCalls that record every call in order, answer as configured, and keep a screen
// in memory; queued window messages reach the window's handler when the messages are
// pumped. Ending the process is recorded; after it the fake records nothing more, as
// nothing would run in a real process.
#pragma once

#include <cstdio>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "display/ddraw_calls.h"

struct QueuedMessage {
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

class FakeDirectDraw : public display::DirectDrawCalls {
 public:
  // What the fake accepts.
  bool directDrawLoads = true;
  bool cooperativeLevelAccepted = true;
  bool activatesOnExclusiveMode = false;  // sends WM_ACTIVATEAPP from inside the call, as Windows does
  std::set<int32_t> acceptedDepths{32, 24, 16};
  uint32_t mostBackBuffers = 2;  // flip chains with more back buffers are refused
  bool lonePrimaryAccepted = true;
  bool pixelFormatReadable = true;
  display::DirectDrawPixelFormat format{display::DDPF_RGB, 32, 0x00FF0000, 0x0000FF00, 0x000000FF};
  bool lockSucceeds = true;
  bool lockHasMemory = true;  // false: the lock succeeds but hands back no memory
  intptr_t defaultResult = 0x1234;

  // The locked back buffer.
  int32_t pitch = 0;
  std::vector<uint8_t> screen;

  std::deque<QueuedMessage> queue;
  std::vector<std::string> calls;

  bool loadDirectDraw() override { return record("loadDirectDraw", directDrawLoads); }
  void createWindow(const char* windowName, display::WindowMessageHandler& handler) override {
    windowHandler = &handler;
    record(std::string("createWindow ") + windowName);
  }
  bool setCooperativeLevel(uint32_t flags) override {
    const bool accepted = record("setCooperativeLevel " + hex(flags), flags == display::DDSCL_NORMAL || cooperativeLevelAccepted);
    if (accepted && activatesOnExclusiveMode && (flags & display::DDSCL_EXCLUSIVE) != 0 && windowHandler != nullptr) {
      windowHandler->windowProc(display::WM_ACTIVATEAPP_MESSAGE, 1, 0);
    }
    return accepted;
  }
  bool setDisplayMode(int32_t width, int32_t height, int32_t bits) override {
    return record("setDisplayMode " + std::to_string(width) + "x" + std::to_string(height) + "x" +
                      std::to_string(bits),
                  acceptedDepths.count(bits) != 0);
  }
  bool createPrimarySurface(const display::SurfaceDescription& d) override {
    const bool chain = (d.flags & display::DDSD_BACKBUFFERCOUNT) != 0;
    const bool accepted = chain ? d.backBufferCount <= mostBackBuffers : lonePrimaryAccepted;
    if (accepted) chainHasBackBuffer = chain && d.backBufferCount > 0;
    return record("createPrimarySurface " + hex(d.flags) + " " + std::to_string(d.backBufferCount) + " " +
                      hex(d.caps),
                  accepted);
  }
  bool getAttachedBackBuffer() override { return record("getAttachedBackBuffer", chainHasBackBuffer); }
  bool getPixelFormat(display::DirectDrawPixelFormat& out) override {
    if (pixelFormatReadable) out = format;
    return record("getPixelFormat", pixelFormatReadable);
  }
  void restorePrimarySurface() override { record("restorePrimarySurface"); }
  bool lockBackBuffer(display::ScreenRows& locked) override {
    if (lockSucceeds) locked = display::ScreenRows{lockHasMemory ? screen.data() : nullptr, pitch};
    return record("lockBackBuffer", lockSucceeds);
  }
  void unlockBackBuffer(uint8_t* firstRow) override {
    record(firstRow == (lockHasMemory ? screen.data() : nullptr) ? "unlockBackBuffer locked" : "unlockBackBuffer other");
  }
  void flip() override { record("flip"); }
  void pumpMessages() override {
    record("pumpMessages");
    while (!queue.empty() && windowHandler != nullptr) {
      const QueuedMessage m = queue.front();
      queue.pop_front();
      windowHandler->windowProc(m.message, m.wParam, m.lParam);
    }
  }
  intptr_t defaultWindowProc(uint32_t message, uintptr_t, intptr_t) override {
    record("defaultWindowProc " + hex(message));
    return defaultResult;
  }
  void hideCursor() override { record("hideCursor"); }
  void setScreenSaverActive(bool active) override { record(std::string("setScreenSaverActive ") + (active ? "1" : "0")); }
  void sleepMilliseconds(uint32_t ms) override { record("sleep " + std::to_string(ms)); }
  void releasePrimarySurface() override { record("releasePrimarySurface"); }
  void restoreDisplayMode() override { record("restoreDisplayMode"); }
  void releaseDirectDraw() override { record("releaseDirectDraw"); }
  void destroyWindow() override { record("destroyWindow"); }
  void freeLibrary() override { record("freeLibrary"); }

 private:
  bool chainHasBackBuffer = false;
  display::WindowMessageHandler* windowHandler = nullptr;  // given with the window

  bool record(const std::string& call, bool result = true) {
    calls.push_back(call);
    return result;
  }
  static std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
  }
};
