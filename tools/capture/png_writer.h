// Writes a B,G,R,A frame as an 8-bit RGB PNG (the frame's alpha bytes are never shown).
#pragma once

#include <cstdint>
#include <string>

// pixels: width x height pixels of 4 bytes B, G, R, A, top row first. False when the
// file cannot be written.
bool writeFramePng(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height);
