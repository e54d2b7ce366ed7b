// The single web page carrying a pack: the stock page's empty pack element filled with the
// pack in base64, and its title replaced with the pack's.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

// The element the page's script looks in for a pack; empty in the stock page.
constexpr std::string_view kPagePackOpening = R"(<script type="application/octet-stream" id="quorrel-pack">)";
constexpr std::string_view kPagePackClosing = "</script>";

// Standard base64 with '=' padding and no line breaks.
std::string base64Encode(std::span<const uint8_t> bytes);
// Text made safe inside an element: & < > " ' as character references.
std::string escapeHtml(std::string_view text);

// The stock page with the pack in its one empty pack element and title inside its one
// <title> element. Refused, with a one-line reason, when the page has no such element, more
// than one, one already filled, or not exactly one title.
base::Result<std::string> embedPackInPage(std::string_view stockPage, std::span<const uint8_t> pack,
                                          std::string_view title);
