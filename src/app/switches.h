// The switches of the command line, one row each in one table: the name,
// the kind of value, the default, the check that reads the value into the
// settings (with its message when the value is refused) and the usage
// lines. The usage text, the collection of the command line, the warnings
// about unknown switches and the settings' checks all read this table; a
// binding to another language lists it and runs the same checks on its own
// names and values.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct Settings;
class SwitchCheck;

enum class SwitchKind { YesNo, Whole, Real, File, Folder, List, Keyword, Text, Column };

// When a switch's own check runs: stage by stage in this order, the switches
// of a stage in table order, with the rules between switches (fixSettings)
// where noted. The first check that fails stops the run with its message, so
// the order decides which message a user sees.
enum class CheckStage {
  Inputs,  // -file, -list; then the rule that one of them is given
  Early,   // -out, -delim, -header: before the columns, which read -header
  Main,    // most switches; then the rule that standard input needs -out
  Late,    // -loci-p, -loci-window; then the yes/no values are refused (kYesNoSwitches)
           // and the rule that side files need a results file in a folder
  Last,    // -gene-types
};

struct Switch {
  std::string_view name;  // "-dots"
  SwitchKind kind;
  // The usage text, lines apart at line feeds; "{}" stands for the default.
  std::string_view usage;
  // The default as a value text, the value the switch has when it is not
  // given; null when there is none (required, off, or as the usage says).
  std::string (*defaultText)() = nullptr;
  // Reads the value (or its absence) into the settings and checks it;
  // false after the message that stops the run. Null: the settings do not
  // hold it (the driver reads it).
  bool (*check)(SwitchCheck&) = nullptr;
  CheckStage stage = CheckStage::Main;
  // What the usage text calls the value, when not the kind's word
  // (yes|no, N, X, FILE, DIR, LIST, NAME, TEXT, N|NAME).
  std::string_view placeholder = {};
  // A yes/no switch whose check takes any value (saying what it does with
  // it); its value is not refused after the other checks.
  bool anyValue = false;
};

// Every switch, in the order of the usage text.
std::span<const Switch> switchTable();
// The row of name; null when name is no switch.
const Switch* findSwitch(std::string_view name);
// "-dots N", "-plot yes|no": how the usage text names a switch and its value.
std::string switchSynopsis(const Switch& sw);
// The lines of the usage text about every switch and argument: the synopsis
// in a column of its own, the text's further lines under its first.
std::string switchUsage();

// The yes/no switches whose values other than yes and no (in any letter
// case) are refused after every other check, in this order ("Incorrect
// plot: give yes or no" names the first). The other yes/no switches of the
// table (but one that takes any value) are refused after these, in table
// order.
inline constexpr const char* kYesNoSwitches[] = {
    "-log10p", "-plot", "-bed", "-loci", "-lead", "-sort", "-keep-going", "-summary", "-qq",
};

// Whether text is yes, or no, in any letter case; none for anything else.
std::optional<bool> parseYesNo(std::string_view text);

// Every argument that has a following argument and is exactly a switch name is
// collected together with that following argument. The last argument is never
// a switch name; a switch name standing as another switch's value is
// collected again in its own turn.
std::vector<std::string> collectSwitches(int argc, const char* const* argv);

// A warning for every argument that looks like a switch (starts with '-') but
// is none and is not the value of the switch before it, naming the closest
// known switch.
void warnUnknownSwitches(int argc, const char* const* argv, std::ostream& warnings);

// Value of the first occurrence of name in Switches; none when the name is
// missing or its first occurrence is the last element.
std::optional<std::string> switchValue(const std::vector<std::string>& Switches,
                                       std::string_view name);

// What the checks of one fixing of the settings see: every switch's value,
// the settings they fill and the two streams of messages.
class SwitchCheck {
 public:
  SwitchCheck(const std::vector<std::string>& Switches, Settings& settings, std::ostream& out,
              std::ostream& warnings)
      : switches_(Switches), settings_(settings), out_(out), warnings_(warnings) {}

  // Runs the checks of the switches of stage, in table order; false once one
  // has failed.
  bool run(CheckStage stage);
  // Refuses the first yes/no value that is neither yes nor no.
  bool yesNoValues();

  Settings& settings() { return settings_; }
  std::ostream& out() { return out_; }
  std::ostream& warnings() { return warnings_; }
  std::optional<std::string> value(std::string_view name) const {
    return switchValue(switches_, name);
  }

  // Of the switch being checked: its value, none when not given.
  const std::optional<std::string>& given() const { return value_; }
  // A yes/no switch is on only with yes (other values are refused later).
  bool on() const { return value_ && parseYesNo(*value_) == true; }
  // A real number: fallback when not given, and 0 (with a warning) when the
  // value is not a number, as it always was.
  double real(double fallback);
  // A column number, or with header lines (or -format) a column name: a value
  // that is not a number names a column. False when absent, a number below 1
  // (or not whole), or a name without header lines.
  bool column(int32_t& number, std::string& name);
  // "Incorrect NAME" (the switch's name without its dash, or incorrectName)
  // on out and "-NAME must be VALID" on warnings; false.
  bool refuse(std::string_view valid, std::string_view incorrectName = {});
  // "Warning: -NAME VALUE WHY; USED is used" for a value that is replaced.
  void replaced(std::string_view why, std::string_view used);

 private:
  const std::vector<std::string>& switches_;
  Settings& settings_;
  std::ostream& out_;
  std::ostream& warnings_;
  const Switch* current_ = nullptr;
  std::optional<std::string> value_;
};
