// Reading a file's fields from bytes in memory, never past them. Two kinds of read, for the two
// ways a reader meets a file cut short:
// - value reads (u8, u16le, ..., read) give zeros for the bytes past the end and mark the reader
//   overrun; a module cut short plays as if its tail were silence, and a checker asks
//   overrun() once after a run of fields instead of after each;
// - checked reads (take, the try forms) fail when the bytes are not all there, and then neither
//   move the reader nor touch what they would have set.
// A seek or skip past the end stops at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace base {

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t size() const { return bytes_.size(); }
  size_t position() const { return at_; }
  size_t left() const { return bytes_.size() - at_; }
  bool atEnd() const { return at_ >= bytes_.size(); }
  // A value read asked for bytes past the end.
  bool overrun() const { return overrun_; }
  std::span<const uint8_t> bytes() const { return bytes_; }

  void seek(size_t to) { at_ = to < bytes_.size() ? to : bytes_.size(); }
  void skip(size_t count) { seek(count < left() ? at_ + count : bytes_.size()); }

  // The count bytes from `from`, as far as they exist, as a reader of their own.
  ByteReader part(size_t from, size_t count) const {
    const size_t begin = from < bytes_.size() ? from : bytes_.size();
    const size_t available = bytes_.size() - begin;
    return ByteReader(bytes_.subspan(begin, count < available ? count : available));
  }

  // ---- Value reads: zeros past the end ----
  uint8_t u8() {
    if (atEnd()) {
      overrun_ = true;
      return 0;
    }
    return bytes_[at_++];
  }
  uint16_t u16le() {
    const uint16_t low = u8();
    return static_cast<uint16_t>(low | u8() << 8);
  }
  uint32_t u32le() {
    const uint32_t low = u16le();
    return low | static_cast<uint32_t>(u16le()) << 16;
  }
  uint16_t u16be() {
    const uint16_t high = u8();
    return static_cast<uint16_t>(high << 8 | u8());
  }
  uint32_t u32be() {
    const uint32_t high = u16be();
    return high << 16 | u16be();
  }
  // Copies count bytes into destination, zeros for those past the end.
  void read(void* destination, size_t count) {
    const size_t available = count < left() ? count : left();
    if (available > 0) std::memcpy(destination, bytes_.data() + at_, available);
    if (count > available) {
      std::memset(static_cast<uint8_t*>(destination) + available, 0, count - available);
      overrun_ = true;
    }
    at_ += available;
  }

  // ---- Checked reads: all there, or nothing moves ----
  bool take(size_t count, std::span<const uint8_t>& out) {
    if (left() < count) return false;
    out = bytes_.subspan(at_, count);
    at_ += count;
    return true;
  }
  bool tryU8(uint8_t& value) {
    if (left() < 1) return false;
    value = u8();
    return true;
  }
  bool tryU16le(uint16_t& value) {
    if (left() < 2) return false;
    value = u16le();
    return true;
  }
  bool tryU32le(uint32_t& value) {
    if (left() < 4) return false;
    value = u32le();
    return true;
  }
  bool tryU32be(uint32_t& value) {
    if (left() < 4) return false;
    value = u32be();
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
  bool overrun_ = false;
};

// Little- and big-endian fields at a known place in bytes the caller has checked are there.
inline uint16_t u16leAt(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
inline uint32_t u32leAt(std::span<const uint8_t> bytes, size_t at) {
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}
inline uint32_t u32beAt(std::span<const uint8_t> bytes, size_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 |
         uint32_t{bytes[at + 3]};
}

}  // namespace base
