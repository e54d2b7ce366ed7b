// A program's command line, read by its table. Each entry names an option (its long and
// short forms), says whether it takes a value, how the value is read and checked and where
// it goes, which options it cannot go with and which it needs. Every program and tool reads
// its arguments this way, so all of them answer --help (-h) and --version alike and refuse a
// bad command line alike: one line on standard error and exit status 2,
//
//   PROGRAM: OPTION VALUE: reason (see PROGRAM --help)
//   PROGRAM: OPTION: reason (see PROGRAM --help)         (an option without a value)
//
// An option is an argument that starts with '-' and is more than "-" (which, like any other
// argument, is an operand). An option that takes a value takes the next argument whatever it
// looks like ("--out -", "--display -1"), so a value is never mistaken for an option. Each
// option may be given once. --help or --version, given as an option anywhere, is answered
// before anything is refused: asking for the help never gets a refusal.
//
// Numbers are written in decimal digits only: no sign, no spaces, no 0x, no exponent, so
// the value a program takes is the one the user read on the command line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace files {

// A whole number 0..4294967295 in decimal digits and nothing else.
bool parseWholeNumber(std::string_view text, uint32_t& value);
// Decimal digits with at most one point among them ("10", "2.5", ".5", "3."), nothing else.
bool parseDecimalNumber(std::string_view text, double& value);

// An argument as one line shows it: control characters and what is not UTF-8 as \xNN (see
// base::printableText), a long one cut after 80 bytes, an empty one as ''.
std::string shownArgument(std::string_view text);
// The refusal of an option's value: "OPTION VALUE: reason", the value shown as above.
base::Refusal refuseValue(std::string_view option, std::string_view value, std::string_view reason);

// How an option's value is read and where it goes. take gets the value ("" for an option
// that takes none) and refuses it with the reason alone; the parser puts the option and the
// value in front.
struct OptionValue {
  bool takesValue = false;
  std::function<base::Status(std::string_view value)> take;
};

// An option without a value, which sets target.
OptionValue setFlag(bool& target);
// Any text, the empty one too.
OptionValue readText(std::string& target);
// A file's or a folder's name: any text but the empty one, refused with reason.
OptionValue readName(std::string& target, std::string reason);
// A whole number lowest..highest (decimal digits only), refused with reason.
OptionValue readWholeNumber(uint32_t& target, uint32_t lowest, uint32_t highest,
                            std::string reason);
OptionValue readWholeNumber(int32_t& target, int32_t lowest, int32_t highest, std::string reason);
// A decimal number (digits and at most one point), refused with reason.
OptionValue readDecimalNumber(double& target, std::string reason);
// One of the names in choices, which sets target to its value; another is refused with reason.
template <typename T>
OptionValue readChoice(T& target, std::vector<std::pair<std::string_view, T>> choices,
                       std::string reason) {
  return {true,
          [&target, choices = std::move(choices),
           reason = std::move(reason)](std::string_view value) -> base::Status {
            for (const auto& [name, choice] : choices) {
              if (value == name) {
                target = choice;
                return {};
              }
            }
            return base::refuse(reason);
          }};
}
// A list of items between commas, each read by item (nothing when it is no item), into target;
// an empty list, an empty item (two commas, one at either end) or an item refused is refused
// with reason.
template <typename T>
OptionValue readList(std::vector<T>& target, std::function<std::optional<T>(std::string_view)> item,
                     std::string reason) {
  return {true,
          [&target, item = std::move(item),
           reason = std::move(reason)](std::string_view value) -> base::Status {
            std::vector<T> items;
            size_t start = 0;
            while (true) {
              const size_t comma = value.find(',', start);
              const std::string_view piece =
                  value.substr(start, comma == std::string_view::npos ? comma : comma - start);
              std::optional<T> read = piece.empty() ? std::nullopt : item(piece);
              if (!read) return base::refuse(reason);
              items.push_back(std::move(*read));
              if (comma == std::string_view::npos) break;
              start = comma + 1;
            }
            target = std::move(items);
            return {};
          }};
}
// A value read the program's own way (a size, a colour key, a window id).
OptionValue readWith(std::function<base::Status(std::string_view value)> take);

// One entry of the table.
struct Option {
  std::string_view name = {};       // the long form, "--seed"
  std::string_view shortName = {};  // "-s"; empty: none
  OptionValue value = {};
  std::vector<std::string_view> excludes = {};  // options it cannot be given with
  std::vector<std::string_view> needs = {};  // options it goes with: one of them must be given too
};

// The options and operands one command line gave, in their order, for the checks across them.
struct GivenOptions {
  std::vector<std::string_view> names;  // the options' long forms
  std::vector<std::string> values;      // each one's value as typed; empty for one without a value
  std::vector<std::string> operands;

  bool has(std::string_view option) const;
  // The value as typed; empty for an option not given or one without a value.
  std::string_view valueOf(std::string_view option) const;
};

// A program's table: its name, its help, its options and what else its command line takes.
struct CommandLine {
  std::string_view program = {};  // "quorrel-capture": starts its refusals and its --version line
  std::string_view usage = {};    // what --help prints
  std::vector<Option> options = {};
  // An operand (an argument that is no option); without it every operand is refused. It
  // refuses with the reason alone; the parser puts the operand in front.
  std::function<base::Status(std::string_view operand)> operand = {};
  // One of these options must be given; empty: none must.
  std::vector<std::string_view> required = {};
  // The checks across options, once all of them are read: each refusal is the whole line
  // after the program's name ("--seconds 99999: longer than a WAV file holds").
  std::function<base::Status(const GivenOptions& given)> check = {};
};

enum class CommandLineRun {
  kRun,      // every option is where its entry puts it
  kHelp,     // --help or -h
  kVersion,  // --version
};

// Reads arguments (after the program's own name) by table, printing nothing. A refusal is
// the line after "PROGRAM: ", without the hint to --help.
base::Result<CommandLineRun> parseCommandLine(const CommandLine& table,
                                              std::span<const std::string> arguments);

// Reads the command line and answers it where the program ends there: prints the help or the
// version on standard output (status 0), or the refusal on standard error (status 2).
// Nothing when the program goes on to run.
std::optional<int> readCommandLine(const CommandLine& table,
                                   std::span<const std::string> arguments);

// argv[1..argc-1] as they are (on Windows quorrel-make takes its own in UTF-8 instead).
std::vector<std::string> argumentsOf(int argc, const char* const* argv);

}  // namespace files
