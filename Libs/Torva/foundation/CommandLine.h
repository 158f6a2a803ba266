#pragma once

// A command line split into positional arguments and options. Callers look
// up the options they care about ("gamedata", "720p", ...) in these lists.

#include <string>
#include <string_view>
#include <vector>

struct CommandLineOption {
  std::string name;   // case kept
  std::string value;  // after the first '='; empty when there is none
};

class CommandLine {
 public:
  // Splits a whole command-line text at blanks and tabs; a double quote
  // separates tokens and starts or ends a quoted run that keeps its blanks.
  explicit CommandLine(std::string_view text);
  // The words the program received; each word is one token as it stands.
  CommandLine(int argc, const char* const* argv);

  // Positional arguments, wildcards expanded, the program's name removed.
  const std::vector<std::string>& GetArguments() const { return arguments_; }
  // Each option as written, without its leading '-' or "--".
  const std::vector<std::string>& GetOptionTexts() const { return optionTexts_; }
  const std::vector<CommandLineOption>& GetOptions() const { return options_; }
  // The whole command line as given.
  const std::string& GetText() const { return text_; }

 private:
  void AddToken(const std::string& token);
  void AddWildcardMatches(const std::string& token);
  void RemoveProgramName();

  std::vector<std::string> arguments_;
  std::vector<std::string> optionTexts_;
  std::vector<CommandLineOption> options_;
  std::string text_;
};
