#include "render/world/WorldNameTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/worldbuild/NameTableBuilder.h"

namespace {

std::vector<std::string> Names(const WorldNameTable& table) { return table.GetNames(); }

TEST(WorldNameTable, InterningGivesFirstUseIndices) {
  WorldNameTable table;
  EXPECT_EQ(table.Intern("a"), 0);
  EXPECT_EQ(table.Intern("b"), 1);
  EXPECT_EQ(table.Intern("a"), 0);
  EXPECT_EQ(table.Intern("A"), 2);  // case matters
  EXPECT_EQ(Names(table), (std::vector<std::string>{"a", "b", "A"}));
  EXPECT_EQ(table[1], "b");
  EXPECT_EQ(table.GetName(7), "");
}

TEST(WorldNameTable, LoadingMergesOverEarlierImages) {
  NameTableBuilder first;
  first.Add("stone");
  first.AddEmpty();
  first.Add("moss");
  NameTableBuilder second;
  second.AddEmpty();
  second.Add("reed");

  WorldNameTable table;
  ASSERT_TRUE(table.Load(first.Build()));
  EXPECT_EQ(Names(table), (std::vector<std::string>{"stone", "", "moss"}));
  // An offset of 0 keeps the name already there; the entry past the new count goes.
  ASSERT_TRUE(table.Load(second.Build()));
  EXPECT_EQ(Names(table), (std::vector<std::string>{"stone", "reed"}));

  ASSERT_TRUE(table.Load(NameTableBuilder().Build()));
  EXPECT_EQ(table.GetCount(), 0u);
}

TEST(WorldNameTable, MalformedImagesChangeNothing) {
  NameTableBuilder valid;
  valid.Add("kept");
  const std::vector<uint8_t> good = valid.Build();  // 4 count, 4 offset (8), "kept\0"

  struct Case {
    const char* what;
    std::vector<uint8_t> image;
  };
  std::vector<uint8_t> countPastEnd = good;
  countPastEnd[0] = 3;
  std::vector<uint8_t> offsetPastEnd = good;
  offsetPastEnd[4] = static_cast<uint8_t>(good.size());
  const std::vector<uint8_t> unterminated(good.begin(), good.end() - 1);
  std::vector<uint8_t> hugeCount = good;
  hugeCount[3] = 0xFF;
  const std::vector<Case> cases = {
      {"empty", {}},
      {"short count", {1, 0}},
      {"count past the end", countPastEnd},
      {"huge count", hugeCount},
      {"offset past the end", offsetPastEnd},
      {"name without its terminator", unterminated},
  };

  for (const Case& c : cases) {
    WorldNameTable table;
    ASSERT_TRUE(table.Load(good));
    EXPECT_FALSE(table.Load(c.image)) << c.what;
    EXPECT_EQ(Names(table), std::vector<std::string>{"kept"}) << c.what;
  }
}

TEST(WorldNameTable, InterningRefusesPastSixteenBits) {
  WorldNameTable table;
  for (size_t i = 0; i < WorldNameTable::kMaxInterned; ++i) {
    ASSERT_EQ(table.Intern(std::to_string(i)), i);
  }
  EXPECT_EQ(table.Intern("one too many"), WorldNameTable::kNoIndex);
  EXPECT_EQ(table.GetCount(), WorldNameTable::kMaxInterned);
  EXPECT_EQ(table.Intern("65534"), 65534);
  EXPECT_EQ(table.Intern("0"), 0);
}

}  // namespace
