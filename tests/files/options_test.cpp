// The table-driven command line every program reads its arguments with: what each kind of
// entry takes and where it puts it, and the one line that refuses anything else.
#include "files/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// What the test table's entries fill in.
struct Taken {
  bool flag = false;
  bool extra = false;
  uint32_t count = 7;
  int32_t rate = 44100;
  double seconds = 0;
  std::string name;
  std::string text = "untouched";
  char mode = 'a';
  std::vector<uint32_t> list;
  std::vector<std::string> operands;
};

std::optional<uint32_t> listItem(std::string_view item) {
  uint32_t value = 0;
  if (!files::parseWholeNumber(item, value) || value > 99) return std::nullopt;
  return value;
}

files::CommandLine testTable(Taken& taken) {
  return {.program = "quorrel-test",
          .usage = "usage: quorrel-test\n",
          .options =
              {
                  {.name = "--flag", .shortName = "-f", .value = files::setFlag(taken.flag)},
                  {.name = "--count", .shortName = "-c", .value = files::readWholeNumber(taken.count, 1, 100, "want 1..100")},
                  {.name = "--rate", .value = files::readWholeNumber(taken.rate, 8000, 192000, "want 8000..192000")},
                  {.name = "--seconds", .value = files::readDecimalNumber(taken.seconds, "not a decimal number"),
                   .excludes = {"--count"}},
                  {.name = "--name", .value = files::readName(taken.name, "needs a name")},
                  {.name = "--text", .value = files::readText(taken.text)},
                  {.name = "--mode", .value = files::readChoice<char>(taken.mode, {{"a", 'a'}, {"b", 'b'}}, "want a or b")},
                  {.name = "--list", .value = files::readList<uint32_t>(taken.list, listItem, "want numbers 0..99")},
                  {.name = "--extra", .value = files::setFlag(taken.extra), .needs = {"--flag", "--name"}},
              },
          .operand = [&taken](std::string_view operand) -> base::Status {
            if (taken.operands.size() == 2) return base::refuse("two files at most");
            taken.operands.emplace_back(operand);
            return {};
          },
          .check = [&taken](const files::GivenOptions& given) -> base::Status {
            if (taken.text == "refused") return files::refuseValue("--text", given.valueOf("--text"), "refused by the check");
            return {};
          }};
}

struct Case {
  std::vector<std::string> arguments;
  std::string refusal;  // the line after "quorrel-test: "; empty: taken
  std::function<bool(const Taken&)> took = {};
};

TEST(Options, TakesWhatEachEntrySaysAndRefusesAnythingElseInOneLine) {
  // clang-format off
  const Case cases[] = {
      // Nothing given: every target keeps its value.
      {{}, "", [](const Taken& t) { return !t.flag && t.count == 7 && t.rate == 44100 && t.text == "untouched"; }},
      // Flags and their short forms.
      {{"--flag"}, "", [](const Taken& t) { return t.flag; }},
      {{"-f", "-c", "5"}, "", [](const Taken& t) { return t.flag && t.count == 5; }},
      {{"-f", "--flag"}, "--flag: given twice"},
      // Whole numbers: their range, both ends included, and digits only.
      {{"--count", "1"}, "", [](const Taken& t) { return t.count == 1; }},
      {{"--count", "100"}, "", [](const Taken& t) { return t.count == 100; }},
      {{"--count", "007"}, "", [](const Taken& t) { return t.count == 7; }},
      {{"--count", "0"}, "--count 0: want 1..100"},
      {{"--count", "101"}, "--count 101: want 1..100"},
      {{"--count", "4294967296"}, "--count 4294967296: want 1..100"},
      {{"--count", "+5"}, "--count +5: want 1..100"},
      {{"--count", " 5"}, "--count  5: want 1..100"},
      {{"--count", "0x10"}, "--count 0x10: want 1..100"},
      {{"--count", "5.0"}, "--count 5.0: want 1..100"},
      {{"--count", ""}, "--count '': want 1..100"},
      {{"--rate", "192000"}, "", [](const Taken& t) { return t.rate == 192000; }},
      {{"--rate", "7999"}, "--rate 7999: want 8000..192000"},
      {{"--rate", "-8000"}, "--rate -8000: want 8000..192000"},
      // Decimal numbers: digits and one point.
      {{"--seconds", "2.5"}, "", [](const Taken& t) { return t.seconds == 2.5; }},
      {{"--seconds", ".5"}, "", [](const Taken& t) { return t.seconds == 0.5; }},
      {{"--seconds", "1e3"}, "--seconds 1e3: not a decimal number"},
      {{"--seconds", "1.2.3"}, "--seconds 1.2.3: not a decimal number"},
      {{"--seconds", "."}, "--seconds .: not a decimal number"},
      // Names and text: a value that looks like an option is still the value.
      {{"--name", "-"}, "", [](const Taken& t) { return t.name == "-"; }},
      {{"--name", "--flag"}, "", [](const Taken& t) { return t.name == "--flag" && !t.flag; }},
      {{"--name", ""}, "--name '': needs a name"},
      {{"--text", ""}, "", [](const Taken& t) { return t.text.empty(); }},
      // A choice.
      {{"--mode", "b"}, "", [](const Taken& t) { return t.mode == 'b'; }},
      {{"--mode", "B"}, "--mode B: want a or b"},
      // A list: every item, and no empty one.
      {{"--list", "3,0,99"}, "", [](const Taken& t) { return t.list == std::vector<uint32_t>{3, 0, 99}; }},
      {{"--list", "3,100"}, "--list 3,100: want numbers 0..99"},
      {{"--list", "3,,4"}, "--list 3,,4: want numbers 0..99"},
      {{"--list", "3,"}, "--list 3,: want numbers 0..99"},
      {{"--list", ",3"}, "--list ,3: want numbers 0..99"},
      {{"--list", ""}, "--list '': want numbers 0..99"},
      // A missing value, an unknown option: named as typed, control bytes and broken UTF-8
      // shown as \xNN, so that no escape sequence reaches the terminal.
      {{"--flag", "--count"}, "--count: needs a value"},
      {{"--bogus"}, "--bogus: unknown option"},
      {{"-x"}, "-x: unknown option"},
      {{"--bad\noption"}, "--bad\\x0Aoption: unknown option"},
      {{"--\x1b]0;owned\x07"}, "--\\x1B]0;owned\\x07: unknown option"},
      {{"--\xff\xc3\xa9"}, "--\\xFF\xc3\xa9: unknown option"},
      // A long one is cut at a character's start, not inside it.
      {{"--count", std::string(79, '9') + "\xc3\xa9"}, "--count " + std::string(79, '9') + "...: want 1..100"},
      {{"--count=5"}, "--count=5: unknown option"},
      {{"--", "file"}, "--: unknown option"},
      {{"--count", "5", "--bogus", "--count", "x"}, "--bogus: unknown option"},
      {{std::string(200, 'x')}, "", [](const Taken& t) { return t.operands.size() == 1; }},
      {{"--name", std::string(100, 'n') + "\t"}, "", [](const Taken& t) { return t.name.size() == 101; }},
      {{"--count", std::string(100, '9')}, "--count " + std::string(80, '9') + "...: want 1..100"},
      // Given twice, with or without a value, in either form.
      {{"--count", "5", "-c", "5"}, "-c 5: given twice"},
      {{"--mode", "a", "--mode", "b"}, "--mode b: given twice"},
      // Options that exclude each other, in either order; one that needs another.
      {{"--count", "5", "--seconds", "2"}, "--seconds 2: not together with --count"},
      {{"--seconds", "2", "-c", "5"}, "-c 5: not together with --seconds"},
      {{"--extra"}, "--extra: goes with --flag or --name"},
      {{"--extra", "--name", "x"}, "", [](const Taken& t) { return t.extra && t.name == "x"; }},
      // Operands, "-" among them, in any place.
      {{"a", "--flag", "-"}, "", [](const Taken& t) { return t.operands == std::vector<std::string>{"a", "-"}; }},
      {{"a", "b", "c"}, "c: two files at most"},
      // The check across options runs once all of them are taken.
      {{"--text", "refused", "--flag"}, "--text refused: refused by the check"},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& argument : c.arguments) shown += argument + " ";
    SCOPED_TRACE(shown);
    Taken taken;
    const base::Result<files::CommandLineRun> run = files::parseCommandLine(testTable(taken), c.arguments);
    if (c.refusal.empty()) {
      ASSERT_TRUE(run.ok()) << run.reason();
      EXPECT_EQ(*run, files::CommandLineRun::kRun);
      EXPECT_TRUE(c.took(taken));
    } else {
      ASSERT_FALSE(run.ok());
      EXPECT_EQ(run.reason(), c.refusal);
    }
  }
}

// --help and --version are answered wherever they come as an option, before any refusal; as
// an option's value they are that value.
TEST(Options, HelpAndVersionComeFirst) {
  const struct {
    std::vector<std::string> arguments;
    std::optional<files::CommandLineRun> run;  // nothing: refused
  } cases[] = {
      {{"--help"}, files::CommandLineRun::kHelp},
      {{"-h"}, files::CommandLineRun::kHelp},
      {{"--version"}, files::CommandLineRun::kVersion},
      {{"--bogus", "--help"}, files::CommandLineRun::kHelp},
      {{"--count", "0", "--version"}, files::CommandLineRun::kVersion},
      {{"--extra", "-h"}, files::CommandLineRun::kHelp},
      {{"--version", "--help"}, files::CommandLineRun::kVersion},
      {{"--help", "--version"}, files::CommandLineRun::kHelp},
      {{"--name", "--help"}, files::CommandLineRun::kRun},
      {{"--count", "--help"}, std::nullopt},
      {{"--count"}, std::nullopt},
  };
  for (const auto& c : cases) {
    Taken taken;
    const base::Result<files::CommandLineRun> run = files::parseCommandLine(testTable(taken), c.arguments);
    ASSERT_EQ(run.ok(), c.run.has_value()) << c.arguments[0] << " " << (run.ok() ? "" : run.reason());
    if (run.ok()) {
      EXPECT_EQ(*run, *c.run) << c.arguments[0];
    }
  }
}

// One of the required options must be given; an operand the table has no place for is refused.
TEST(Options, RefusesAMissingRequiredOptionAndAnUnexpectedOperand) {
  std::string out;
  bool info = false;
  const files::CommandLine table = {.program = "quorrel-test",
                             .options = {{.name = "--out", .value = files::readName(out, "needs a name")},
                                         {.name = "--info", .value = files::setFlag(info)}},
                             .required = {"--out", "--info"}};
  const struct {
    std::vector<std::string> arguments;
    std::string refusal;
  } cases[] = {
      {{"--out", "x"}, ""},
      {{"--info"}, ""},
      {{"--help"}, ""},
      {{}, "--out: is required (or --info)"},
      {{"--out", "x", "stray"}, "stray: unexpected argument"},
  };
  for (const auto& c : cases) {
    const base::Result<files::CommandLineRun> run = files::parseCommandLine(table, c.arguments);
    EXPECT_EQ(run.ok() ? std::string() : run.reason(), c.refusal);
  }
  const files::CommandLine three = {.program = "quorrel-test", .required = {"--a", "--b", "--c"}};
  const base::Result<files::CommandLineRun> run = files::parseCommandLine(three, std::vector<std::string>{});
  ASSERT_FALSE(run.ok());
  EXPECT_EQ(run.reason(), "--a: is required (or --b or --c)");
}

}  // namespace
