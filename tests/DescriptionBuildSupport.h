#pragma once

// Runs one data builder on a description written in the test, parsed the way the data
// program parses description files (comments stripped, then text data).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/TextData.h"
#include "tools/databuild/DataBuilder.h"

struct DescriptionBuild {
  bool built = false;
  std::vector<std::uint8_t> bytes;
  DataBuildError error;
  std::string Text() const { return std::string(bytes.begin(), bytes.end()); }
};

// `folder` is where the description's named sources are looked for.
inline DescriptionBuild BuildDescriptionText(DataBuildFunction build, const std::string& text,
                                             const std::string& folder = ".") {
  DescriptionBuild result;
  std::string stripped = text;
  TextData data;
  EXPECT_TRUE(TextData::StripComments(stripped) && data.ParseBlock(stripped, "test")) << text;
  DataBuildSource source;
  source.path = "test";
  source.folder = folder;
  source.text = text;
  result.built = build(data, source, result.bytes, result.error);
  return result;
}

// A bad description names its line and gives no bytes.
#define EXPECT_FAILS_AT_LINE(result, expectedLine)                          \
  do {                                                                      \
    const DescriptionBuild& failed_ = (result);                             \
    EXPECT_FALSE(failed_.built);                                            \
    EXPECT_EQ(failed_.error.line, (expectedLine)) << failed_.error.message; \
    EXPECT_FALSE(failed_.error.message.empty());                            \
    EXPECT_TRUE(failed_.bytes.empty());                                     \
  } while (false)

// A description a builder must refuse: the line it must name (0: the description as a
// whole) and words its message must hold.
struct BadDescription {
  BadDescription(std::string text_, int line_, std::string words_ = "")
      : text(std::move(text_)), line(line_), words(std::move(words_)) {}
  std::string text;
  int line;
  std::string words;
};

// Runs one description, e.g. a fixture's builder with its own folder and preamble.
using DescriptionBuildStep = std::function<DescriptionBuild(const std::string& text)>;

// Each bad description fails at its line, with its words, and gives no bytes.
inline void ExpectBadDescriptionsFail(const DescriptionBuildStep& build, const std::vector<BadDescription>& cases) {
  for (const BadDescription& c : cases) {
    SCOPED_TRACE(c.text);
    const DescriptionBuild built = build(c.text);
    EXPECT_FAILS_AT_LINE(built, c.line);
    EXPECT_NE(built.error.message.find(c.words), std::string::npos) << built.error.message;
  }
}

inline void ExpectBadDescriptionsFail(DataBuildFunction build, const std::vector<BadDescription>& cases) {
  ExpectBadDescriptionsFail([build](const std::string& text) { return BuildDescriptionText(build, text); }, cases);
}

// The description builds, and building it again gives the same bytes.
inline void ExpectSameBytesTwice(const DescriptionBuildStep& build, const std::string& text) {
  SCOPED_TRACE(text);
  const DescriptionBuild first = build(text);
  ASSERT_TRUE(first.built) << first.error.message;
  EXPECT_EQ(build(text).bytes, first.bytes);
}

inline void ExpectSameBytesTwice(DataBuildFunction build, const std::string& text) {
  ExpectSameBytesTwice([build](const std::string& t) { return BuildDescriptionText(build, t); }, text);
}
