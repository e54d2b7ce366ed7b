#include "tools/make/web_page.h"

namespace {

// How often needle occurs in text, counting from each match's end.
size_t countOf(std::string_view text, std::string_view needle) {
  size_t count = 0;
  for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

}  // namespace

std::string base64Encode(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t group = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) text.push_back(kDigits[group >> shift & 63]);
  }
  // One or two bytes left: their digits, then '=' for each missing byte.
  const size_t left = bytes.size() - i;
  if (left > 0) {
    const uint32_t group = uint32_t{bytes[i]} << 16 | (left == 2 ? uint32_t{bytes[i + 1]} << 8 : 0);
    text.push_back(kDigits[group >> 18 & 63]);
    text.push_back(kDigits[group >> 12 & 63]);
    text.push_back(left == 2 ? kDigits[group >> 6 & 63] : '=');
    text.push_back('=');
  }
  return text;
}

std::string escapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': escaped.append("&amp;"); break;
      case '<': escaped.append("&lt;"); break;
      case '>': escaped.append("&gt;"); break;
      case '"': escaped.append("&quot;"); break;
      case '\'': escaped.append("&#39;"); break;
      default: escaped.push_back(c);
    }
  }
  return escaped;
}

base::Result<std::string> embedPackInPage(std::string_view stockPage, std::span<const uint8_t> pack,
                                          std::string_view title) {
  // 1. The pack element: exactly one, and empty, so the pack cannot land in the wrong one or
  //    behind one a page already carries.
  const size_t elements = countOf(stockPage, kPagePackOpening);
  if (elements != 1) {
    return base::refuse(elements == 0 ? "the page has no pack element; is it the stock QuorrelCracktro.html?"
                                      : "the page has more than one pack element");
  }
  const size_t packAt = stockPage.find(kPagePackOpening) + kPagePackOpening.size();
  if (stockPage.substr(packAt, kPagePackClosing.size()) != kPagePackClosing) {
    return base::refuse("the page's pack element is not empty; start from the stock page");
  }
  // 2. The title: exactly one, before the pack element.
  constexpr std::string_view kTitleOpening = "<title>";
  constexpr std::string_view kTitleClosing = "</title>";
  const size_t titleAt = stockPage.find(kTitleOpening);
  const size_t titleEnd = titleAt == std::string_view::npos ? titleAt : stockPage.find(kTitleClosing, titleAt);
  if (countOf(stockPage, kTitleOpening) != 1 || countOf(stockPage, kTitleClosing) != 1 ||
      titleEnd == std::string_view::npos || titleEnd > packAt) {
    return base::refuse("the page does not have exactly one <title> element before its pack element");
  }
  // 3. The page in three pieces around the two replaced texts.
  const size_t titleTextAt = titleAt + kTitleOpening.size();
  std::string page;
  page.append(stockPage.substr(0, titleTextAt));
  page.append(escapeHtml(title));
  page.append(stockPage.substr(titleEnd, packAt - titleEnd));
  page.append(base64Encode(pack));
  page.append(stockPage.substr(packAt));
  return page;
}
