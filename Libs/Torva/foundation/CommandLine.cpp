/*
 * Turns a command line, given as one text or as separate words, into positional arguments and
 * options. Both constructors pass their tokens one by one to AddToken, which files each as an
 * option, a wildcard or a plain argument, and both finish by dropping the first positional
 * argument, the program's name.
 */
#include "foundation/CommandLine.h"

#include <algorithm>

#include "foundation/FileSystem.h"

CommandLine::CommandLine(std::string_view text) : text_(text) {
  // A double quote always separates, and toggles whether blanks separate.
  std::string token;
  bool quoted = false;
  for (const char c : text) {
    // So a"b c"d gives the three tokens a, b c and d, and an empty pair of quotes gives none.
    const bool separator = c == '"' || (!quoted && (c == ' ' || c == '\t'));
    if (c == '"') quoted = !quoted;
    if (!separator) {
      token.push_back(c);
    } else if (!token.empty()) {
      AddToken(token);
      token.clear();
    }
  }
  if (!token.empty()) AddToken(token);
  RemoveProgramName();
}

CommandLine::CommandLine(int argc, const char* const* argv) {
  // The shell has split and unquoted the words already; each is one token.
  for (int i = 0; i < argc; ++i) {
    const std::string_view word = argv[i] ? argv[i] : "";
    if (i > 0) text_.push_back(' ');
    text_.append(word);
    if (!word.empty()) AddToken(std::string(word));
  }
  RemoveProgramName();
}

// The token must not be empty, since its first character is read unchecked. "--size=4=2" is kept
// as the text "size=4=2", the name "size" and the value "4=2".
void CommandLine::AddToken(const std::string& token) {
  if (token[0] == '-') {
    const size_t dashes = token.size() > 1 && token[1] == '-' ? 2 : 1;
    std::string option = token.substr(dashes);
    const size_t equals = option.find('=');
    CommandLineOption pair;
    pair.name = option.substr(0, equals);
    if (equals != std::string::npos) pair.value = option.substr(equals + 1);
    optionTexts_.push_back(std::move(option));
    options_.push_back(std::move(pair));
  } else if (token.find_first_of("*?") != std::string::npos) {
    AddWildcardMatches(token);
  } else {
    arguments_.push_back(token);
  }
}

void CommandLine::AddWildcardMatches(const std::string& token) {
  const size_t split = token.find_last_of("/\\:");
  std::string folder = split == std::string::npos ? std::string() : token.substr(0, split + 1);
  const std::string pattern = token.substr(folder.size());
  // The listing is keyed by lower-cased name, which is the order wanted.
  const FileListing listing = GetFileSystem().FindFiles(folder, pattern);
  // Changed only after the look-up, so FindFiles gets the folder as typed. An empty listing adds
  // no argument.
  std::replace(folder.begin(), folder.end(), '\\', '/');
  for (const auto& [key, entry] : listing.files) arguments_.push_back(folder + entry.name);
}

void CommandLine::RemoveProgramName() {
  if (!arguments_.empty()) arguments_.erase(arguments_.begin());
}
