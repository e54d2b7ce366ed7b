// Pixel converters: one row of frame pixels (B, G, R, A bytes, the value 0xAARRGGBB)
// into the screen's layout. The display picks one converter when it opens and calls it
// for every row of every frame.
#pragma once

#include <cstdint>

namespace display {

// Reads exactly pixelCount source pixels and writes exactly pixelCount screen pixels,
// packed from the start of the destination row; bytes beyond them are never touched.
// Colour channels are truncated to the screen's width, never rounded or dithered.
using PixelConverter = void (*)(const uint8_t* source, uint8_t* destination, uint32_t pixelCount);

// 32 bits: the frame pixel as it is, alpha byte included (a plain copy).
void convertToX8R8G8B8(const uint8_t* source, uint8_t* destination, uint32_t pixelCount);
// 32 bits: R + (G << 8) + (B << 16), top byte 0.
void convertToX8B8G8R8(const uint8_t* source, uint8_t* destination, uint32_t pixelCount);
// 32 bits: R + (G << 8) + (B << 16), top byte 255: bytes R, G, B, opaque alpha, for a
// canvas that shows alpha (the browser page's); no screen mode picks it.
void convertToA8B8G8R8(const uint8_t* source, uint8_t* destination, uint32_t pixelCount);
// 24 bits: bytes B, G, R.
void convertToR8G8B8(const uint8_t* source, uint8_t* destination, uint32_t pixelCount);
// 24 bits: bytes R, G, B.
void convertToB8G8R8(const uint8_t* source, uint8_t* destination, uint32_t pixelCount);
// 16 bits, little-endian: red 5 bits at the top, green 6, blue 5.
void convertToR5G6B5(const uint8_t* source, uint8_t* destination, uint32_t pixelCount);
// 16 bits: blue 5 bits at the top, green 6, red 5.
void convertToB5G6R5(const uint8_t* source, uint8_t* destination, uint32_t pixelCount);
// 16 bits: bit 15 clear, red 5 bits, green 5, blue 5.
void convertToX1R5G5B5(const uint8_t* source, uint8_t* destination, uint32_t pixelCount);
// 16 bits: bit 15 clear, blue 5 bits, green 5, red 5.
void convertToX1B5G5R5(const uint8_t* source, uint8_t* destination, uint32_t pixelCount);

// The converters use the widest paths the processor has; tests narrow them to check every
// path on one machine. Results are the same whichever paths run.
enum class PixelConverterPaths {
  kSse2,   // what every x86 build here may assume
  kSsse3,  // byte shuffles
  kBest,   // everything the processor has (AVX2 off Windows)
};
void limitPixelConverterPaths(PixelConverterPaths widest);

// The converter for a screen whose bit count and channel masks match one of the eight
// supported layouts exactly, else null. Alpha masks and other format fields play no part.
PixelConverter selectPixelConverter(uint32_t bitsPerPixel, uint32_t redMask, uint32_t greenMask,
                                    uint32_t blueMask);

}  // namespace display
