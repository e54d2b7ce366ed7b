# shellcheck shell=bash
# Pixels out of a video or a PNG, as the hash of their R,G,B bytes, for the stages that hold a
# decoded export to quorrel-capture's frames.

# rgb_of_png FILE: the SHA-256 of the picture's RGB bytes.
rgb_of_png() { ffmpeg -v error -i "$1" -f rawvideo -pix_fmt rgb24 - | sha256sum | cut -d' ' -f1; }

# rgb_of_frame VIDEO N: the SHA-256 of frame N's RGB bytes (frames counted from 0).
rgb_of_frame() { ffmpeg -v error -i "$1" -vf "select=eq(n\,$2)" -vsync 0 -frames:v 1 -f rawvideo -pix_fmt rgb24 - |
  sha256sum | cut -d' ' -f1; }
