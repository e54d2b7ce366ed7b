// The show file reader: TOML parsed by toml++ (header only, without exceptions), every key
// held to its type and range where it stands, so a refusal names the line and column the
// user has to change; then the whole value held to assets::checkShowContent.
#include "tools/import/show_file.h"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

#include "base/utf8.h"
#include "files/file_bytes.h"
#include "tools/import/content_import.h"

namespace {

using assets::SceneEffect;
using assets::SceneFade;

// Read limits of the files a show names, before each importer's own limits judge them.
constexpr size_t kMaxPictureFileBytes = 16u * 1024 * 1024;  // a PNG of at most 2048x2048
constexpr size_t kMaxGlyphTableBytes = 1024u * 1024;
constexpr size_t kMaxTextFileBytes = 1024u * 1024;  // the text itself is held to 64 KiB

struct EffectName {
  std::string_view name;
  SceneEffect effect;
};
constexpr std::array<EffectName, 7> kEffectNames{{{"lissajous", SceneEffect::kLissajousTrails},
                                                   {"flyout", SceneEffect::kFlyOutTrails},
                                                   {"starfield", SceneEffect::kStarfield},
                                                   {"rasterbars", SceneEffect::kRasterBars},
                                                   {"plasma", SceneEffect::kPlasma},
                                                   {"vectorballs", SceneEffect::kVectorBalls},
                                                   {"rotozoom", SceneEffect::kRotozoom}}};

struct FadeName {
  std::string_view name;
  SceneFade fade;
};
constexpr std::array<FadeName, 3> kFadeNames{
    {{"cut", SceneFade::kCut}, {"black", SceneFade::kBlack}, {"trails", SceneFade::kTrails}}};

constexpr std::array<std::string_view, 3> kShowKeys{"scene", "scroller", "logo"};
constexpr std::array<std::string_view, 9> kSceneKeys{"effect", "frames", "fade",  "palette", "speed",
                                                     "logo",   "count",  "size", "picture"};
constexpr std::array<std::string_view, 8> kScrollerKeys{"text",       "text_file", "y",    "amplitude",
                                                        "phase_step", "wave_speed", "speed", "font"};
constexpr std::array<std::string_view, 3> kLogoKeys{"x", "bottom", "bob"};
constexpr std::array<std::string_view, 2> kFontKeys{"sheet", "glyphs"};

std::string inQuotes(std::string_view text) {
  std::string shown(1, '"');
  shown.append(base::printableText(text)).push_back('"');
  return shown;
}

std::string typeName(toml::node_type type) {
  switch (type) {
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "a whole number";
    case toml::node_type::floating_point:
      return "a number with a fraction";
    case toml::node_type::boolean:
      return "true or false";
    default:
      return "a date or time";
  }
}

// The closest of the known words, when it is close enough to be what was meant.
std::optional<std::string_view> nearest(std::string_view word, std::span<const std::string_view> known) {
  std::optional<std::string_view> best;
  size_t bestDistance = 0;
  for (std::string_view candidate : known) {
    const size_t distance = editDistance(word, candidate);
    if (!best || distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  // A third of the word may be wrong, and always one letter: "frmaes" is "frames", "foo" is nothing.
  if (best && bestDistance <= std::max<size_t>(1, word.size() / 3)) return best;
  return std::nullopt;
}

std::string suggestion(std::string_view word, std::span<const std::string_view> known) {
  const std::optional<std::string_view> near = nearest(word, known);
  return near ? " (did you mean " + inQuotes(*near) + "?)" : "";
}

std::string oneOf(std::span<const std::string_view> names) {
  std::string list;
  for (size_t n = 0; n < names.size(); ++n) list += (n == 0 ? "" : n + 1 == names.size() ? " or " : ", ") + std::string(names[n]);
  return list;
}

// Reads a show's tables into the show value, refusing at the first fault with where it is.
class ShowReader {
 public:
  ShowReader(const std::string& showName, const assets::IntroContent& content, const ShowFileSource& source,
             ShowFile& out)
      : showName_(base::printableText(showName)), content_(content), source_(source), out_(out) {}

  base::Status read(const toml::table& root) {
    if (base::Status s = checkKeys(root, kShowKeys, ""); !s) return s;
    assets::ShowContent& show = out_.show;
    // The built-in choreography is the starting point: what the file leaves out stays as it is.
    show = assets::builtInShow(content_);
    if (const toml::node* scenes = root.get("scene")) {
      if (base::Status s = readScenes(*scenes); !s) return s;
    }
    if (const toml::node* scrollers = root.get("scroller")) {
      if (base::Status s = readScrollers(*scrollers); !s) return s;
    }
    if (const toml::node* logo = root.get("logo")) {
      if (base::Status s = readLogo(*logo); !s) return s;
    }
    if (base::Status s = assets::checkShowContent(show); !s) return refuseWhole(s.reason());
    return {};
  }

 private:
  base::Refusal refuseAt(const toml::source_region& where, const std::string& place, const std::string& reason) const {
    std::string line = showName_ + ":" + std::to_string(where.begin.line) + ":" + std::to_string(where.begin.column) + ": ";
    if (!place.empty()) line += place + ": ";
    return base::refuse(line + reason);
  }
  base::Refusal refuseAt(const toml::node& node, const std::string& place, const std::string& reason) const {
    return refuseAt(node.source(), place, reason);
  }

  // The check's reasons name a scene or a scroller by its number: shown at its table.
  base::Refusal refuseWhole(const std::string& reason) const {
    for (auto [word, places] : {std::pair{"scene ", &scenePlaces_}, std::pair{"scroller ", &scrollerPlaces_}}) {
      if (reason.rfind(word, 0) != 0) continue;
      const size_t number = std::strtoul(reason.c_str() + std::string_view(word).size(), nullptr, 10);
      if (number >= 1 && number <= places->size()) return refuseAt((*places)[number - 1], "", reason);
    }
    return base::refuse(showName_ + ": " + reason);
  }

  base::Status checkKeys(const toml::table& table, std::span<const std::string_view> known, const std::string& place) const {
    for (auto&& [key, node] : table) {
      if (std::find(known.begin(), known.end(), key.str()) != known.end()) continue;
      return refuseAt(key.source(), place, "unknown key " + inQuotes(key.str()) + suggestion(key.str(), known));
    }
    return {};
  }

  base::Refusal wrongType(const toml::node& node, const std::string& place, std::string_view key, const std::string& wanted) const {
    return refuseAt(node, place, std::string(key) + " must be " + wanted + ", not " + typeName(node.type()));
  }

  base::Status readWhole(const toml::table& table, std::string_view key, int32_t low, int32_t high, int32_t& out,
                         const std::string& place) const {
    const toml::node* node = table.get(key);
    if (node == nullptr) return {};
    const std::optional<int64_t> value = node->value_exact<int64_t>();
    if (!node->is_integer() || !value) return wrongType(*node, place, key, "a whole number");
    if (*value < low || *value > high) {
      return refuseAt(*node, place, std::string(key) + " is " + std::to_string(*value) + ", outside " +
                                        std::to_string(low) + ".." + std::to_string(high));
    }
    out = static_cast<int32_t>(*value);
    return {};
  }

  const toml::node* stringAt(const toml::table& table, std::string_view key, std::string& out, const std::string& place,
                             base::Status& status) const {
    const toml::node* node = table.get(key);
    if (node == nullptr) return nullptr;
    if (!node->is_string()) {
      status = wrongType(*node, place, key, "a string");
      return nullptr;
    }
    out = **node->as_string();
    return node;
  }

  // A name of the show's folder, read through the source.
  base::Result<ShowFileRead> fetch(const toml::node& node, const std::string& name, size_t limit,
                                   const std::string& place, std::string_view key) {
    const std::string named = std::string(key) + " " + inQuotes(name);
    if (const std::string wrong = refuseReferenceName(name); !wrong.empty()) return refuseAt(node, place, named + ": " + wrong);
    base::Result<ShowFileRead> read = source_(name, limit);
    if (!read) return refuseAt(node, place, named + ": " + read.reason());
    out_.inputs.push_back(read->path);
    return read;
  }

  base::Status readScenes(const toml::node& node) {
    const toml::array* scenes = node.as_array();
    if (scenes != nullptr && scenes->empty()) {
      return refuseAt(node, "", "scene holds no scene; leave it out for the built-in scenes");
    }
    if (scenes == nullptr || !scenes->is_array_of_tables()) return wrongType(node, "", "scene", "tables, each [[scene]]");
    if (scenes->size() > assets::kMaxScenes) {
      return refuseAt(*scenes->get(assets::kMaxScenes), "", "a scene past the 256 a show may hold");
    }
    out_.show.scenes.clear();
    for (size_t n = 0; n < scenes->size(); ++n) {
      scenePlaces_.push_back(scenes->get(n)->source());
      assets::SceneContent scene;
      if (base::Status s = readScene(*scenes->get(n)->as_table(), "scene " + std::to_string(n + 1), scene); !s) return s;
      out_.show.scenes.push_back(std::move(scene));
    }
    return {};
  }

  base::Status readScene(const toml::table& table, const std::string& place, assets::SceneContent& scene) {
    if (base::Status s = checkKeys(table, kSceneKeys, place); !s) return s;
    base::Status status;
    std::string name;
    if (const toml::node* node = stringAt(table, "effect", name, place, status)) {
      const auto found = std::find_if(kEffectNames.begin(), kEffectNames.end(), [&](const EffectName& e) { return e.name == name; });
      if (found == kEffectNames.end()) return refuseNamed(*node, place, "effect", name, effectNames());
      scene.effect = found->effect;
    }
    if (!status) return status;
    scene.fade = assets::defaultFadeOf(scene.effect);
    if (const toml::node* node = stringAt(table, "fade", name, place, status)) {
      const auto found = std::find_if(kFadeNames.begin(), kFadeNames.end(), [&](const FadeName& f) { return f.name == name; });
      if (found == kFadeNames.end()) return refuseNamed(*node, place, "fade", name, {"cut", "black", "trails"});
      if (found->fade == SceneFade::kTrails && assets::defaultFadeOf(scene.effect) != SceneFade::kTrails) {
        return refuseAt(*node, place, "fade is trails, which only the lissajous and flyout scenes have");
      }
      scene.fade = found->fade;
    }
    if (!status) return status;
    if (base::Status s = readWhole(table, "frames", 1, assets::kMaxSceneFrames, scene.frames, place); !s) return s;
    if (const toml::node* node = table.get("logo")) {
      if (!node->is_boolean()) return wrongType(*node, place, "logo", "true or false");
      scene.logo = **node->as_boolean();
    }
    if (const toml::node* node = table.get("speed")) {
      if (!node->is_number()) return wrongType(*node, place, "speed", "a number");
      const double speed = node->value<double>().value_or(0);
      if (!(speed >= 0.1 && speed <= 10)) {
        char shown[32];
        std::snprintf(shown, sizeof shown, "%g", speed);
        return refuseAt(*node, place, std::string("speed is ") + shown + ", outside 0.1..10");
      }
      scene.speed = static_cast<float>(speed);
    }
    if (const toml::node* node = table.get("palette")) {
      if (base::Status s = readPalette(*node, place, scene); !s) return s;
    }
    for (auto [key, range, value] : {std::tuple{"count", assets::countRangeOf(scene.effect), &scene.count},
                                     std::tuple{"size", assets::sizeRangeOf(scene.effect), &scene.size}}) {
      const toml::node* node = table.get(key);
      if (node == nullptr) continue;
      if (!range) return refuseAt(*node, place, std::string(key) + " is not a key of " + effectName(scene.effect));
      if (base::Status s = readWhole(table, key, range->low, range->high, *value, place); !s) return s;
    }
    if (const toml::node* node = stringAt(table, "picture", name, place, status)) {
      if (scene.effect != SceneEffect::kRotozoom) return refuseAt(*node, place, "picture is a key of rotozoom only");
      base::Result<int32_t> picture = readPicture(*node, name, place);
      if (!picture) return base::refuse(picture.reason());
      scene.picture = *picture;
    }
    return status;
  }

  base::Status readPalette(const toml::node& node, const std::string& place, assets::SceneContent& scene) const {
    const toml::array* stops = node.as_array();
    if (stops == nullptr) return wrongType(node, place, "palette", "an array of colours, [\"#rrggbb\", ...]");
    if (!assets::takesPalette(scene.effect)) return refuseAt(node, place, "palette is not a key of " + effectName(scene.effect));
    if (stops->size() < assets::kMinPaletteStops || stops->size() > assets::kMaxPaletteStops) {
      return refuseAt(node, place, "palette has " + std::to_string(stops->size()) + " colours, outside 2..16");
    }
    for (const toml::node& stop : *stops) {
      const std::optional<std::string_view> text = stop.value_exact<std::string_view>();
      if (!text) return wrongType(stop, place, "a palette colour", "a string, \"#rrggbb\"");
      const base::Result<uint32_t> colour = parseLogoKey(*text);
      if (!text->starts_with('#') || !colour) {
        return refuseAt(stop, place, "palette colour " + inQuotes(*text) + " is not #rrggbb, six hex digits");
      }
      scene.palette.push_back(*colour);
    }
    return {};
  }

  base::Result<int32_t> readPicture(const toml::node& node, const std::string& name, const std::string& place) {
    if (const auto known = pictures_.find(name); known != pictures_.end()) return known->second;
    if (out_.show.pictures.size() == assets::kMaxShowPictures) {
      return refuseAt(node, place, "picture " + inQuotes(name) + " is a fifth picture, over the 4 a show may hold");
    }
    base::Result<ShowFileRead> png = fetch(node, name, kMaxPictureFileBytes, place, "picture");
    if (!png) return base::refuse(png.reason());
    base::Result<ImportedLogo> imported = importLogo(png->bytes, {});
    if (!imported) return refuseAt(node, place, "picture " + inQuotes(name) + ": " + imported.reason());
    out_.show.pictures.push_back(std::move(imported->logo));
    const auto number = static_cast<int32_t>(out_.show.pictures.size());
    pictures_.emplace(name, number);
    return number;
  }

  base::Status readScrollers(const toml::node& node) {
    const toml::array* scrollers = node.as_array();
    // An empty array is a show with no scroller; an array of anything else is a mistake.
    if (scrollers == nullptr || (!scrollers->empty() && !scrollers->is_array_of_tables())) {
      return wrongType(node, "", "scroller", "tables, each [[scroller]]");
    }
    if (scrollers->size() > assets::kMaxScrollers) {
      return refuseAt(*scrollers->get(assets::kMaxScrollers), "", "a scroller past the 4 a show may hold");
    }
    out_.show.scrollers.clear();
    for (size_t n = 0; n < scrollers->size(); ++n) {
      scrollerPlaces_.push_back(scrollers->get(n)->source());
      assets::ScrollerContent scroller;
      if (base::Status s = readScroller(*scrollers->get(n)->as_table(), "scroller " + std::to_string(n + 1), scroller); !s) {
        return s;
      }
      out_.show.scrollers.push_back(std::move(scroller));
    }
    return {};
  }

  base::Status readScroller(const toml::table& table, const std::string& place, assets::ScrollerContent& scroller) {
    if (base::Status s = checkKeys(table, kScrollerKeys, place); !s) return s;
    // The font first: the text is held to the characters the font it is drawn with has.
    if (const toml::node* font = table.get("font")) {
      base::Result<int32_t> number = readFont(*font, place);
      if (!number) return base::refuse(number.reason());
      scroller.font = *number;
    }
    const assets::FontContent& font = scroller.font == 0 ? content_.font : out_.show.fonts[scroller.font - 1];
    const toml::node* inline_ = table.get("text");
    const toml::node* file = table.get("text_file");
    if (inline_ != nullptr && file != nullptr) {
      return refuseAt(*file, place, "text and text_file both given; a scroller shows one of them");
    }
    scroller.text = content_.scrollText;
    base::Status status;
    std::string text;
    if (const toml::node* node = stringAt(table, "text", text, place, status)) {
      base::Result<std::string> imported =
          importText(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), font);
      if (!imported) return refuseAt(*node, place, "text: " + imported.reason());
      scroller.text = std::move(*imported);
    }
    if (!status) return status;
    std::string name;
    if (const toml::node* node = stringAt(table, "text_file", name, place, status)) {
      base::Result<ShowFileRead> read = fetch(*node, name, kMaxTextFileBytes, place, "text_file");
      if (!read) return base::refuse(read.reason());
      base::Result<std::string> imported = importText(read->bytes, font);
      if (!imported) return refuseAt(*node, place, "text_file " + inQuotes(name) + ": " + imported.reason());
      scroller.text = std::move(*imported);
    }
    if (!status) return status;
    for (auto [key, low, high, value] : {std::tuple{"y", 0, 479, &scroller.y},
                                         std::tuple{"amplitude", 0, 240, &scroller.amplitude},
                                         std::tuple{"phase_step", 0, 399, &scroller.phaseStep},
                                         std::tuple{"wave_speed", 0, 399, &scroller.waveSpeed},
                                         std::tuple{"speed", 1, 32, &scroller.speed}}) {
      if (base::Status s = readWhole(table, key, low, high, *value, place); !s) return s;
    }
    return {};
  }

  // "built-in" is the content's own font (0); a sheet and its glyph table, a further font.
  base::Result<int32_t> readFont(const toml::node& node, const std::string& place) {
    if (const std::optional<std::string_view> name = node.value_exact<std::string_view>()) {
      if (*name == "built-in") return 0;
      return refuseAt(node, place, "font " + inQuotes(*name) + " is neither \"built-in\" nor { sheet = \"FILE.png\", glyphs = \"FILE.txt\" }");
    }
    const toml::table* table = node.as_table();
    if (table == nullptr) return wrongType(node, place, "font", "\"built-in\" or { sheet = \"FILE.png\", glyphs = \"FILE.txt\" }");
    const std::string fontPlace = place + ": font";
    if (base::Status s = checkKeys(*table, kFontKeys, fontPlace); !s) return base::refuse(s.reason());
    std::string names[2];
    const toml::node* nodes[2] = {};
    for (size_t n = 0; n < 2; ++n) {
      base::Status status;
      nodes[n] = stringAt(*table, kFontKeys[n], names[n], fontPlace, status);
      if (!status) return base::refuse(status.reason());
      if (nodes[n] == nullptr) return refuseAt(node, place, "font needs both sheet and glyphs");
    }
    const std::string key = names[0] + '\n' + names[1];
    if (const auto known = fonts_.find(key); known != fonts_.end()) return known->second;
    if (out_.show.fonts.size() == assets::kMaxShowFonts) {
      return refuseAt(node, place, "font is a fifth font, over the 4 a show may hold");
    }
    base::Result<ShowFileRead> sheet = fetch(*nodes[0], names[0], kMaxPictureFileBytes, fontPlace, "sheet");
    if (!sheet) return base::refuse(sheet.reason());
    base::Result<ShowFileRead> glyphs = fetch(*nodes[1], names[1], kMaxGlyphTableBytes, fontPlace, "glyphs");
    if (!glyphs) return base::refuse(glyphs.reason());
    const std::string_view tableText(reinterpret_cast<const char*>(glyphs->bytes.data()), glyphs->bytes.size());
    base::Result<assets::FontContent> imported = importFont(sheet->bytes, tableText);
    if (!imported) {
      // The table's faults name their line; the rest are the sheet's.
      const size_t which = imported.reason().rfind("glyph table", 0) == 0 ? 1 : 0;
      return refuseAt(*nodes[which], fontPlace, std::string(kFontKeys[which]) + " " + inQuotes(names[which]) + ": " + imported.reason());
    }
    out_.show.fonts.push_back(std::move(*imported));
    const auto number = static_cast<int32_t>(out_.show.fonts.size());
    fonts_.emplace(key, number);
    return number;
  }

  base::Status readLogo(const toml::node& node) {
    const toml::table* table = node.as_table();
    if (table == nullptr) return wrongType(node, "", "logo", "a table, [logo]");
    if (base::Status s = checkKeys(*table, kLogoKeys, "logo"); !s) return s;
    assets::LogoPlacement& logo = out_.show.logo;
    if (const toml::node* x = table->get("x")) {
      if (const std::optional<std::string_view> word = x->value_exact<std::string_view>()) {
        if (*word != "centre") return refuseAt(*x, "logo", "x is " + inQuotes(*word) + ", neither a column nor \"centre\"");
        logo.x.reset();
      } else {
        int32_t column = 0;
        if (!x->is_integer()) return wrongType(*x, "logo", "x", "a column or \"centre\"");
        if (base::Status s = readWhole(*table, "x", -640, 639, column, "logo"); !s) return s;
        logo.x = column;
      }
    }
    if (base::Status s = readWhole(*table, "bottom", 0, 479, logo.bottom, "logo"); !s) return s;
    return readWhole(*table, "bob", 0, 200, logo.bob, "logo");
  }

  base::Status refuseNamed(const toml::node& node, const std::string& place, std::string_view key, std::string_view given,
                           std::vector<std::string_view> known) const {
    return refuseAt(node, place, std::string(key) + " " + inQuotes(given) + " is none of " + oneOf(known) + suggestion(given, known));
  }

  static std::vector<std::string_view> effectNames() {
    std::vector<std::string_view> names;
    for (const EffectName& e : kEffectNames) names.push_back(e.name);
    return names;
  }
  static std::string effectName(SceneEffect effect) {
    for (const EffectName& e : kEffectNames) {
      if (e.effect == effect) return std::string(e.name);
    }
    return "its effect";
  }

  std::string showName_;
  const assets::IntroContent& content_;
  const ShowFileSource& source_;
  ShowFile& out_;
  std::vector<toml::source_region> scenePlaces_;
  std::vector<toml::source_region> scrollerPlaces_;
  std::map<std::string, int32_t> fonts_;     // "sheet\nglyphs" -> font number, each pair read once
  std::map<std::string, int32_t> pictures_;  // name -> picture number
};

// The first part of name, beside the show, that is a symbolic link (which could lead out of
// the show's folder), as far as it goes: empty when none is.
std::string linkIn(const std::string& folder, const std::string& name) {
  const auto utf8Path = [](const std::string& text) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
  };
  for (size_t end = name.find('/');; end = name.find('/', end + 1)) {
    const std::string part = name.substr(0, end);
    std::error_code error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(utf8Path(folder + part), error))) return part;
    if (end == std::string::npos) return {};
  }
}

}  // namespace

size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string refuseReferenceName(std::string_view name) {
  if (name.empty()) return "an empty name";
  if (name.front() == '/') return "an absolute path; name a file beside the show";
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == ':') return "holds '" + std::string(1, c) + "'; parts of a name are separated by '/'";
    if (byte < 0x20 || byte == 0x7f) return "holds a control character";
  }
  size_t at = 0;
  while (at <= name.size()) {
    const size_t end = std::min(name.find('/', at), name.size());
    const std::string_view part = name.substr(at, end - at);
    if (part.empty()) return "an empty part between two '/'";
    if (part == "." || part == "..") return "holds \"" + std::string(part) + "\"; name a file in the show's own folder or below";
    at = end + 1;
  }
  return {};
}

base::Result<ShowFile> parseShowFile(std::string_view text, const std::string& showName,
                                     const assets::IntroContent& content, const ShowFileSource& source) {
  const std::string shown = base::printableText(showName);
  if (text.size() > kMaxShowFileBytes) {
    return base::refuse(shown + ": " + std::to_string(text.size()) + " bytes, over the 1 MiB a show file may have");
  }
  toml::parse_result parsed = toml::parse(text, showName);
  if (!parsed) {
    const toml::parse_error& error = parsed.error();
    return base::refuse(shown + ":" + std::to_string(error.source().begin.line) + ":" +
                        std::to_string(error.source().begin.column) + ": not TOML: " +
                        base::printableText(error.description()));
  }
  ShowFile file;
  ShowReader reader(showName, content, source, file);
  if (base::Status read = reader.read(parsed.table()); !read) return base::refuse(read.reason());
  return file;
}

base::Result<ShowFile> readShowFile(const std::string& path, const assets::IntroContent& content) {
  base::Result<std::vector<uint8_t>> bytes = files::readFileBytes(path, kMaxShowFileBytes);
  if (!bytes) return base::refuse(base::printableText(path) + ": " + bytes.reason());
  // The folder as the path names it, kept as UTF-8 bytes (a Windows path may end it with '\\').
#ifdef _WIN32
  const size_t cut = path.find_last_of("/\\");
#else
  const size_t cut = path.rfind('/');
#endif
  const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  const ShowFileSource fromFolder = [&folder](const std::string& name, size_t limit) -> base::Result<ShowFileRead> {
    if (const std::string link = linkIn(folder, name); !link.empty()) {
      const std::string what = link == name ? "is" : "goes through " + inQuotes(link) + ", which is";
      return base::refuse(what + " a symbolic link; a show names the files of its own folder");
    }
    std::string joined = folder + name;
    base::Result<std::vector<uint8_t>> read = files::readFileBytes(joined, limit);
    if (!read) return base::refuse(read.reason());
    return ShowFileRead{std::move(*read), std::move(joined)};
  };
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  base::Result<ShowFile> show = parseShowFile(text, path, content, fromFolder);
  if (show) show->inputs.insert(show->inputs.begin(), path);
  return show;
}
