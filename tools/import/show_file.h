// A show file: a TOML file a user writes to compose the intro's picture (its scenes, its
// scrollers, where the logo stands), read into the show value the frame pass draws. The
// files it names (texts, font sheets and glyph tables, pictures) are plain relative names
// beside it, imported by the content importers under the content's own limits.
// docs/show-format.md describes every key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/content.h"
#include "assets/show.h"
#include "base/result.h"

// The largest show file read, before TOML parses it.
constexpr size_t kMaxShowFileBytes = 1024u * 1024;

// A show as read, with every file that went into it.
struct ShowFile {
  assets::ShowContent show;  // passed by assets::checkShowContent
  // The show file's own path first, then each file it names as it was read (the folder
  // joined to the name): the files an output must not replace.
  std::vector<std::string> inputs;
};

// Hands back the bytes of a file the show names, by its plain relative name (already held
// to the naming rules), at most limit bytes; refused with a one-line reason that leaves
// the name to the caller. path is what the file is called in ShowFile::inputs.
struct ShowFileRead {
  std::vector<uint8_t> bytes;
  std::string path;
};
using ShowFileSource = std::function<base::Result<ShowFileRead>(const std::string& name, size_t limit)>;

// The show in text, the show file's contents, over content (whose font draws font
// "built-in" and whose scroll text a scroller without a text shows). showName names the
// file in every refusal: "NAME:LINE:COLUMN: where: reason", one printable line, such as
// `show.toml:12:1: scene 2: unknown key "frmaes" (did you mean "frames"?)`.
base::Result<ShowFile> parseShowFile(std::string_view text, const std::string& showName,
                                     const assets::IntroContent& content, const ShowFileSource& source);

// The show file at path (at most kMaxShowFileBytes), its references read from its folder.
base::Result<ShowFile> readShowFile(const std::string& path, const assets::IntroContent& content);

// Whether name may be a show's reference: relative, in '/'-separated parts none of which is
// empty, "." or "..", with no '\\', ':' or control character, so a shared show reads
// nothing outside its own folder on any system. Empty when it may, else why not.
std::string refuseReferenceName(std::string_view name);

// How many single-character edits turn one word into the other (Levenshtein).
size_t editDistance(std::string_view a, std::string_view b);
