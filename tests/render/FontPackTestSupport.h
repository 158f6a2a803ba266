#pragma once

// Font packs written into a data folder of the test's own, which is the data root while the
// test runs. Packs are told apart by their height: every code up to 'Z' draws glyph 0, 10
// wide with no offset, and the line advance is 24.

#include <gtest/gtest.h>

#include <string>

#include "foundation/FileSystem.h"
#include "platform/FileTestFolder.h"
#include "tools/fontbuild/FontPackBuilder.h"

inline FontPackDesc PlainFontPack(float height) {
  FontPackDesc desc;
  desc.height = height;
  desc.lineAdvance = 24.0f;
  desc.glyphIndex.assign('Z' + 1, 0);
  FontPackGlyph glyph;
  glyph.width = 10;
  glyph.advance = 10;
  desc.glyphs = {glyph};
  return desc;
}

class FontPackDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousRoot_ = GetFileSystem().GetDataRoot();
    GetFileSystem().SetDataRoot(data_.Path() + "/");
  }
  void TearDown() override { GetFileSystem().SetDataRoot(previousRoot_); }

  void WritePack(const std::string& path, float height) {
    ASSERT_TRUE(WriteFontPackFile(data_.Write(path, ""), PlainFontPack(height)));
  }

  FileTestFolder data_;

 private:
  std::string previousRoot_;
};
