#include "files/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/utf8.h"
#include "files/version.h"

namespace files {

namespace {

// How much of an argument a refusal shows: enough to recognise it, never a screenful.
constexpr size_t kLongestShownArgument = 80;

bool isOption(std::string_view argument) {
  return argument.size() > 1 && argument[0] == '-';
}

bool listed(const std::vector<std::string_view>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

const Option* entryFor(const CommandLine& table, std::string_view argument) {
  for (const Option& option : table.options) {
    if (argument == option.name || (!option.shortName.empty() && argument == option.shortName))
      return &option;
  }
  return nullptr;
}

// "OPTION VALUE" or, for an option without a value, "OPTION": what a refusal names first.
std::string subject(std::string_view option, const Option& entry, std::string_view value) {
  return entry.value.takesValue ? std::string(option) + ' ' + shownArgument(value)
                                : std::string(option);
}

// "--a", "--a or --b", "--a, --b or --c".
std::string alternatives(const std::vector<std::string_view>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

template <typename T>
OptionValue readWhole(T& target, T lowest, T highest, std::string reason) {
  return {true,
          [&target, lowest, highest,
           reason = std::move(reason)](std::string_view value) -> base::Status {
            uint32_t number = 0;
            if (!parseWholeNumber(value, number) || number < static_cast<uint32_t>(lowest) ||
                number > static_cast<uint32_t>(highest)) {
              return base::refuse(reason);
            }
            target = static_cast<T>(number);
            return {};
          }};
}

}  // namespace

bool parseWholeNumber(std::string_view text, uint32_t& value) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool parseDecimalNumber(std::string_view text, double& value) {
  bool digit = false, point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (!digit) return false;
  // Only digits and one point are left, which strtod reads the same in every C locale the
  // programs run in (they never change it).
  const std::string copy(text);
  value = std::strtod(copy.c_str(), nullptr);
  return std::isfinite(value);
}

std::string shownArgument(std::string_view text) {
  if (text.empty()) return "''";
  // Cut at a character's start, so that the cut never splits one into bytes to escape.
  size_t kept = std::min(text.size(), kLongestShownArgument);
  while (kept > 0 && kept < text.size() && (static_cast<uint8_t>(text[kept]) & 0xc0) == 0x80) {
    --kept;
  }
  std::string shown = base::printableText(text.substr(0, kept));
  if (kept < text.size()) shown += "...";
  return shown;
}

base::Refusal refuseValue(std::string_view option, std::string_view value,
                          std::string_view reason) {
  std::string line(option);
  line += ' ';
  line += shownArgument(value);
  line += ": ";
  line += reason;
  return base::refuse(std::move(line));
}

OptionValue setFlag(bool& target) {
  return {false, [&target](std::string_view) -> base::Status {
            target = true;
            return {};
          }};
}

OptionValue readText(std::string& target) {
  return {true, [&target](std::string_view value) -> base::Status {
            target = value;
            return {};
          }};
}

OptionValue readName(std::string& target, std::string reason) {
  return {true, [&target, reason = std::move(reason)](std::string_view value) -> base::Status {
            if (value.empty()) return base::refuse(reason);
            target = value;
            return {};
          }};
}

OptionValue readWholeNumber(uint32_t& target, uint32_t lowest, uint32_t highest,
                            std::string reason) {
  return readWhole(target, lowest, highest, std::move(reason));
}

OptionValue readWholeNumber(int32_t& target, int32_t lowest, int32_t highest, std::string reason) {
  // Only digits are read: a range below 0 would take nothing more.
  return readWhole(target, std::max(lowest, int32_t{0}), highest, std::move(reason));
}

OptionValue readDecimalNumber(double& target, std::string reason) {
  return {true, [&target, reason = std::move(reason)](std::string_view value) -> base::Status {
            if (!parseDecimalNumber(value, target)) return base::refuse(reason);
            return {};
          }};
}

OptionValue readWith(std::function<base::Status(std::string_view value)> take) {
  return {true, std::move(take)};
}

bool GivenOptions::has(std::string_view option) const {
  return listed(names, option);
}

std::string_view GivenOptions::valueOf(std::string_view option) const {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == option) return values[i];
  }
  return {};
}

base::Result<CommandLineRun> parseCommandLine(const CommandLine& table,
                                              std::span<const std::string> arguments) {
  // After the first refusal the arguments are only looked through for --help and --version,
  // which are answered instead.
  std::optional<base::Refusal> refusal;
  CommandLineRun asked = CommandLineRun::kRun;
  GivenOptions given;
  const auto take = [&](const base::Status& status, const std::string& named) {
    if (!status && !refusal) refusal = base::refuse(named + ": " + status.reason());
  };
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!isOption(argument)) {
      if (refusal) continue;
      take(table.operand ? table.operand(argument) : base::refuse("unexpected argument"),
           shownArgument(argument));
      given.operands.push_back(argument);
      continue;
    }
    if (argument == "--help" || argument == "-h" || argument == "--version") {
      if (asked == CommandLineRun::kRun)
        asked = argument == "--version" ? CommandLineRun::kVersion : CommandLineRun::kHelp;
      continue;
    }
    const Option* entry = entryFor(table, argument);
    if (entry == nullptr) {
      take(base::refuse("unknown option"), shownArgument(argument));
      continue;
    }
    std::string_view value;
    if (entry->value.takesValue) {
      if (i + 1 >= arguments.size()) {
        take(base::refuse("needs a value"), argument);
        break;
      }
      value = arguments[++i];
    }
    if (refusal) continue;
    const std::string named = subject(argument, *entry, value);
    if (given.has(entry->name)) {
      take(base::refuse("given twice"), named);
      continue;
    }
    for (std::string_view earlier : given.names) {
      if (listed(entry->excludes, earlier) ||
          listed(entryFor(table, earlier)->excludes, entry->name)) {
        take(base::refuse("not together with " + std::string(earlier)), named);
        break;
      }
    }
    if (refusal) continue;
    take(entry->value.take(value), named);
    given.names.push_back(entry->name);
    given.values.emplace_back(value);
  }
  if (asked != CommandLineRun::kRun) return asked;
  if (refusal) return std::move(*refusal);

  for (size_t i = 0; i < given.names.size(); ++i) {
    const Option& entry = *entryFor(table, given.names[i]);
    const bool met =
        entry.needs.empty() || std::any_of(entry.needs.begin(), entry.needs.end(),
                                           [&](std::string_view n) { return given.has(n); });
    if (!met)
      return base::refuse(subject(entry.name, entry, given.values[i]) + ": goes with " +
                          alternatives(entry.needs));
  }
  if (!table.required.empty() && std::none_of(table.required.begin(), table.required.end(),
                                              [&](std::string_view n) { return given.has(n); })) {
    std::string line = std::string(table.required[0]) + ": is required";
    if (table.required.size() > 1) {
      line += " (or " + alternatives({table.required.begin() + 1, table.required.end()}) + ")";
    }
    return base::refuse(std::move(line));
  }
  if (table.check) {
    if (base::Status checked = table.check(given); !checked) return base::refuse(checked.reason());
  }
  return CommandLineRun::kRun;
}

std::optional<int> readCommandLine(const CommandLine& table,
                                   std::span<const std::string> arguments) {
  const base::Result<CommandLineRun> run = parseCommandLine(table, arguments);
  const std::string program(table.program);
  if (!run) {
    std::fprintf(stderr, "%s: %s (see %s --help)\n", program.c_str(), run.reason().c_str(),
                 program.c_str());
    return 2;
  }
  switch (*run) {
    case CommandLineRun::kHelp:
      std::fwrite(table.usage.data(), 1, table.usage.size(), stdout);
      return 0;
    case CommandLineRun::kVersion:
      std::printf("%s %s\n", program.c_str(), kQuorrelVersion);
      return 0;
    case CommandLineRun::kRun:
      break;
  }
  return std::nullopt;
}

std::vector<std::string> argumentsOf(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace files
