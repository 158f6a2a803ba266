#pragma once

// Runs one data builder on a description written in the test, parsed the way the data
// program parses description files (comments stripped, then text data).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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
