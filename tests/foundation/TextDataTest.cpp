/*
 * Checks TextData in memory, from parsing and comment stripping through look-ups and number
 * readings to writing. Most rules sit in tables that pair an input with its expected result, and
 * Dump turns a whole tree into one string so a single comparison covers names, texts and order.
 * The parser and the writer are held to the same grammar: written text is parsed again, and a tree
 * that would not survive that trip must be refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/TextData.h"

namespace {

// A compact, order-preserving picture of a tree: "k=v;" per value and
// "[name]{...}" per child.
std::string Dump(const TextData& data) {
  std::string out;
  // Values and children live in separate lists, so their order relative to each other is not kept:
  // "[a]{} e=3;" dumps as "e=3;[a]{}".
  for (const auto& value : data.GetValues()) {
    out += value->GetName() + "=" + value->GetText() + ";";
  }
  for (const auto& child : data.GetChildren()) {
    out += "[" + child->GetName() + "]{" + Dump(*child) + "}";
  }
  return out;
}

// What a file load does to text: comments stripped, then the block parsed.
bool LoadText(TextData& data, std::string text) {
  // Stripping edits the text in place. If it fails on an unclosed block, ParseBlock is not called
  // and the section stays as it was.
  return TextData::StripComments(text) && data.ParseBlock(text, "test");
}

// Shared by the grammar and the comment tables. The comment table compares the dump only for rows
// that load.
struct GrammarCase {
  const char* text;
  bool loaded;
  const char* dump;  // what the section holds afterwards, loaded or not
};

// A failed parse keeps the entries completed before the failure, but not a child that failed
// itself. In "[s]{ v = }; } w=1;" the first '}' closes s, whose body " v = " has no ';', so s is
// dropped and w is never reached.
TEST(TextDataParse, GrammarTable) {
  const GrammarCase cases[] = {
      {"", true, ""},
      {" \t\r\n ", true, ""},
      {"a = 1;", true, "a=1;"},
      {"a = ;  b=2;", true, "b=2;"},                     // an empty value is skipped
      {"a = 1; b = 2", false, "a=1;"},                   // last value without ';'
      {"a = 1; b =   ", false, "a=1;"},                  // nothing after '='
      {"key with  blanks \t=  some value \n ;", true, "key with  blanks=some value;"},
      {"a = line one\r\n  line two ;", true, "a=line one\r\n  line two;"},
      {"_a=1; 9b=2;", true, "_a=1;9b=2;"},
      {"a", false, ""},                                  // key without '='
      {"=1;", false, ""},
      {"-a=1;", false, ""},
      {"a=1;;", false, "a=1;"},
      {"[ Sec One ] ignored {x=1;}", true, "[Sec One]{x=1;}"},
      {"[ ]{}", true, "[]{}"},
      {"[a]{[b]{c=1;} d=2;} e=3;", true, "e=3;[a]{d=2;[b]{c=1;}}"},
      {"[s]{ v = {x}; }", true, "[s]{v={x};}"},          // braces inside values are counted
      {"[s]{ v = }; } w=1;", false, ""},                 // ...and can end a block early
      {"[s]{", false, ""},
      {"[s] x=1;", false, ""},
      {"[s", false, ""},
      {"[", false, ""},
      {"x=1; [a]{y=2; z}", false, "x=1;"},               // a failed child is dropped
      {"[s]{x=1;} !", false, "[s]{x=1;}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TextData data;
    EXPECT_EQ(data.ParseBlock(c.text, "root"), c.loaded);
    EXPECT_EQ(data.IsLoaded(), c.loaded);
    // The name is set even when the parse fails.
    EXPECT_EQ(data.GetName(), "root");
    EXPECT_EQ(Dump(data), c.dump);
  }
}

TEST(TextDataParse, TextIsCutAtTheFirstZeroByte) {
  TextData data;
  // The length 10 is given because a string_view made from the bare literal would stop at the zero
  // byte by itself, and the junk would never reach the parser.
  EXPECT_TRUE(data.ParseBlock(std::string_view("a=1;\0 junk", 10), "root"));
  EXPECT_EQ(Dump(data), "a=1;");
}

// Comments turn into spaces. In "a = x//y;" the four characters "//y;" become four blanks, so the
// value runs on to the ';' of the next line and takes in "b=1". In the last row the only ';' is
// lost, and the load fails.
TEST(TextDataParse, CommentsTable) {
  const GrammarCase cases[] = {
      {"// only a comment\n/* and a\nblock */", true, ""},
      {"a=1; // note\nb=2;", true, "a=1;b=2;"},
      {"a=1; // note\r\nb=2;", true, "a=1;b=2;"},
      {"/* x\n y */a=1;", true, "a=1;"},
      {"/*/a=1;", true, "a=1;"},                         // "/*/" is a whole comment
      {"a=1; /* open", false, ""},
      {"// has /* inside\na=1;", false, ""},             // blocks go first
      {"a = x//y;\nb=1;", true, "a=x    \nb=1;"},        // no quoting: "//" hides the ';'
      {"a = http://host;", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TextData data;
    EXPECT_EQ(LoadText(data, c.text), c.loaded);
    if (c.loaded) {
      EXPECT_EQ(Dump(data), c.dump);
    }
  }
}

TEST(TextDataParse, BlockCommentKeepsLineBreaks) {
  std::string text = "a/*1\r\n2*/b";
  ASSERT_TRUE(TextData::StripComments(text));
  EXPECT_EQ(text, "a   \r\n   b");
}

TEST(TextDataParse, FindClosingBrace) {
  // The second argument is the index of the opening brace. The depth goes 1 at index 0, 2 at 2, 1
  // at 4 and 0 at 6, so 6 is returned and the last '}' is not looked at.
  EXPECT_EQ(TextData::FindClosingBrace("{a{b}c}d}", 0), 6);
  // The depth goes 1, 2, 1 and never reaches 0, which gives -1.
  EXPECT_EQ(TextData::FindClosingBrace("x{{}", 1), -1);
  EXPECT_EQ(TextData::FindClosingBrace("{", 0), -1);
  EXPECT_EQ(TextData::FindClosingBrace("{{}{{}}x}{", 0), 8);
  EXPECT_EQ(TextData::FindClosingBrace("{}{", 0), 1);
}

TEST(TextDataParse, NestingDepthIsLimited) {
  // Builds text such as "[s]{[s]{x=1;}}" for two levels.
  auto nested = [](int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) {
      text += "[s]{";
    }
    text += "x=1;";
    return text + std::string(size_t(levels), '}');
  };
  TextData data;
  EXPECT_TRUE(data.ParseBlock(nested(TextData::kMaxDepth), "root"));
  EXPECT_FALSE(data.ParseBlock(nested(TextData::kMaxDepth + 1), "root"));
  // The innermost section fails, and each parent in turn drops its failed child, so nothing is
  // left at the root.
  EXPECT_TRUE(data.GetChildren().empty());
  // Far beyond the limit: fails cleanly instead of exhausting the stack.
  EXPECT_FALSE(data.ParseBlock(nested(200000), "root"));
}

TEST(TextDataParse, ReloadClearsBothIndexes) {
  TextData data;
  ASSERT_TRUE(data.ParseBlock("k=1; [a]{x=1;}", "first"));
  ASSERT_TRUE(data.ParseBlock("[b]{}", "second"));
  // These look-ups ignore the lists and ask by name, so they would catch an index that still held
  // entries from the first parse.
  EXPECT_EQ(data.FindSection("a", true), nullptr);
  EXPECT_EQ(data.FindValue("k", true), nullptr);
  EXPECT_EQ(data.GetChildren().size(), 1u);
  EXPECT_EQ(data.GetName(), "second");
}

TEST(TextDataLookup, DuplicateKeysAndSectionsFirstWins) {
  // Both spellings stay in the lists in source order, but look-ups ignore case and return the
  // first match. Asking for "A" therefore gives 1 and not 2.
  auto data = TextData::CreateFromText("a = 1; A = 2; [One]{x=1;} [one]{x=2;}", "root");
  ASSERT_TRUE(data->IsLoaded());
  ASSERT_EQ(data->GetValues().size(), 2u);
  EXPECT_EQ(data->GetValues()[0]->GetName(), "a");
  EXPECT_EQ(data->GetValues()[1]->GetName(), "A");
  EXPECT_EQ(data->GetInt("a", 0), 1);
  EXPECT_EQ(data->GetInt("A", 0), 1);
  EXPECT_EQ(data->GetChildren().size(), 2u);
  EXPECT_EQ(data->GetInt("ONE/x", 0), 1);
}

TEST(TextDataLookup, LongListsKeepTheSameRules) {
  // Enough entries that look-ups no longer walk the lists.
  std::string text;
  for (int i = 0; i < 300; ++i) {
    text += "Key" + std::to_string(i) + " = " + std::to_string(i) + ";";
    text += "[Sec" + std::to_string(i) + "]{ v = " + std::to_string(i) + "; }";
  }
  // These repeats come last and "dup" reads as 0, so a look-up that let the last entry win would
  // return 0 instead of 7 or 299. They also bring the value count to 302.
  text += "KEY7 = dup; key299 = dup; [SEC7]{ v = dup; }";
  auto data = TextData::CreateFromText(text, "root");
  ASSERT_TRUE(data->IsLoaded());
  EXPECT_EQ(data->GetValues().size(), 302u);
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    // The default is -1 because 0 is a real value here, held by Key0.
    EXPECT_EQ(data->GetInt("kEy" + n, -1), i);
    EXPECT_EQ(data->GetInt("sec" + n + "/V", -1), i);
  }
  EXPECT_EQ(data->FindValue("key300", true), nullptr);
  EXPECT_EQ(data->FindSection("sec300", true), nullptr);

  // Built up one entry at a time the same holds.
  auto built = TextData::CreateEmpty();
  // Keeps the pointer across the additions below: growing the list must not move a value that was
  // already handed out.
  const TextDataValue* first = built->AddValue("first", "kept in place");
  for (int i = 0; i < 50; ++i) {
    // Odd numbers add "Same" 25 times, the first with text "1", and even ones get their own name,
    // up to "other48". That is why SAME must read 1.
    built->AddValue(i % 2 ? "Same" : "other" + std::to_string(i), std::to_string(i));
  }
  EXPECT_EQ(built->FindValue("FIRST"), first);  // earlier pointers stay valid
  EXPECT_EQ(first->GetText(), "kept in place");
  EXPECT_EQ(built->GetInt("SAME", -1), 1);
  EXPECT_EQ(built->GetInt("OTHER48", -1), 48);
}

TEST(TextDataLookup, PathsMixSeparatorsAndCase) {
  auto data = TextData::CreateFromText("[Zone]{[Objects]{count=3;}}", "root");
  // With true as second argument a miss gives null. Without it, a miss gives a shared placeholder
  // object.
  const TextDataValue* value = data->FindValue("Zone/Objects/count", true);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(data->FindValue("zone\\objects\\COUNT", true), value);
  EXPECT_EQ(data->FindValue("ZONE/objects\\Count", true), value);
  EXPECT_EQ(data->FindSection("zone/OBJECTS"), data->FindSection("Zone\\Objects"));
  EXPECT_EQ(data->FindSection("Zone")->FindValue("objects/count"), value);
}

TEST(TextDataLookup, MissingStepsGiveNullOrTheSharedObjects) {
  auto data = TextData::CreateFromText("[Zone]{x=1;}", "root");
  const TextData& notFound = TextData::GetNotFound();
  const TextDataValue& empty = TextDataValue::GetEmpty();

  EXPECT_EQ(data->FindSection("nope", true), nullptr);
  // Compares addresses: each miss must return the one shared object, so callers can chain look-ups
  // without testing for null.
  EXPECT_EQ(data->FindSection("nope"), &notFound);
  EXPECT_EQ(data->FindSection("nope/deeper/still"), &notFound);
  EXPECT_EQ(data->FindSection("Zone/nope", true), nullptr);
  EXPECT_EQ(data->FindValue("y", true), nullptr);
  EXPECT_EQ(data->FindValue("y"), &empty);
  EXPECT_EQ(data->FindValue("nope/x"), &empty);
  EXPECT_EQ(data->FindValue("nope/x", true), nullptr);

  EXPECT_EQ(notFound.GetName(), "NOT FOUND");
  // The shared section reports itself as loaded, so IsLoaded() cannot tell a missing section from
  // a real one. Compare with GetNotFound() or ask for null instead.
  EXPECT_TRUE(notFound.IsLoaded());
  EXPECT_TRUE(notFound.GetValues().empty());
  EXPECT_TRUE(notFound.GetChildren().empty());
  EXPECT_EQ(empty.GetName(), "");
  EXPECT_EQ(empty.GetText(), "");
  EXPECT_EQ(empty.GetInt(), 0);
  EXPECT_FALSE(empty.GetFlag());
}

// Differs from parsing an empty text, which does count as loaded.
TEST(TextDataLookup, CreateEmptyIsUnnamedAndNotLoaded) {
  auto data = TextData::CreateEmpty();
  EXPECT_EQ(data->GetName(), "");
  EXPECT_FALSE(data->IsLoaded());
}

struct ReadingCase {
  const char* text;
  int32_t integer;
  int64_t wide;
  double real;
  bool flag;
};

TEST(TextDataValueReading, ReadingsTable) {
  // The flag follows the integer and not the real, so "0.5" is false although its real is 0.5,
  // while "2.5" reads as 2 and is true. 4294967301 is 2 to the power 32 plus 5, and the 32-bit
  // reading keeps only the 5.
  const ReadingCase cases[] = {
      {"0x1F", 31, 31, 31.0, true},
      {"0X1F", 31, 31, 31.0, true},     // base 0 knows "0X" too
      {"010", 8, 8, 10.0, true},
      {"1e3", 1, 1, 1000.0, true},
      {"10x", 0, 0, 10.0, false},       // "0x" inside: hexadecimal from "x" gives 0
      {"-5", -5, -5, -5.0, true},
      {"TRUE", 1, 1, 1.0, true},
      {"false", 0, 0, 0.0, false},
      {"FaLsE", 0, 0, 0.0, false},
      {"0", 0, 0, 0.0, false},
      {"", 0, 0, 0.0, false},
      {"2.5", 2, 2, 2.5, true},
      {"yes", 0, 0, 0.0, false},
      {"0x10", 16, 16, 16.0, true},     // atof gives 0, so the real is the integer
      {"4294967301", 5, 4294967301LL, 4294967301.0, true},
      {"0.5", 0, 0, 0.5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TextDataValue value("key", c.text);
    EXPECT_EQ(value.GetName(), "key");
    EXPECT_EQ(value.GetText(), c.text);
    EXPECT_EQ(value.GetInt(), c.integer);
    EXPECT_EQ(value.GetWideInt(), c.wide);
    EXPECT_DOUBLE_EQ(value.GetReal(), c.real);
    EXPECT_EQ(value.GetFlag(), c.flag);
  }
}

TEST(TextDataGetters, FoundValuesAndDefaults) {
  auto data = TextData::CreateFromText(
      "name = Some Text; count = 0x20; scale = 2.5; on = true;"
      "pos = .5 1 2; short = 1 2; plane = 1 2 3 4; bad = abc;",
      "root");
  ASSERT_TRUE(data->IsLoaded());
  EXPECT_EQ(data->GetString("name", "d"), "Some Text");
  EXPECT_EQ(data->GetString("missing", "d"), "d");
  EXPECT_EQ(data->GetInt("count", -1), 32);
  EXPECT_EQ(data->GetInt("missing", -1), -1);
  EXPECT_DOUBLE_EQ(data->GetFloat("scale", 0.0), 2.5);
  EXPECT_DOUBLE_EQ(data->GetFloat("missing", 7.5), 7.5);
  EXPECT_TRUE(data->GetBool("on", false));
  EXPECT_TRUE(data->GetBool("missing", true));

  const Vector3 fallback(7, 8, 9);
  EXPECT_EQ(data->GetVector3("pos", fallback), Vector3(0.5f, 1, 2));
  // Components the text does not supply come from the fallback: "1 2" with (7, 8, 9) gives (1, 2,
  // 9). "abc" supplies none, so the next check expects the whole fallback.
  EXPECT_EQ(data->GetVector3("short", fallback), Vector3(1, 2, 9));
  EXPECT_EQ(data->GetVector3("bad", fallback), fallback);
  EXPECT_EQ(data->GetVector3("missing", fallback), fallback);
  EXPECT_EQ(data->GetVector4("plane", {}), Vector4(1, 2, 3, 4));
  EXPECT_EQ(data->GetVector4("pos", {0, 0, 0, 6}), Vector4(0.5f, 1, 2, 6));
}

TEST(TextDataWrite, ExactFormat) {
  auto root = TextData::CreateEmpty();
  root->AddValue("rootValue", "not written");
  TextData* zone = root->AddSection("Zone");
  zone->AddValue("name", "court yard");
  zone->AddValue("Count", "3");
  TextData* objects = zone->AddSection("Objects");
  objects->AddValue("a", "1 2 3");
  zone->AddSection("Empty");

  std::string out;
  // The second argument is the indent of the section's own header, and each level below adds one
  // tab. Values are written before child sections, and an empty section still gets its braces.
  ASSERT_TRUE(zone->WriteSection(out, 0));
  EXPECT_EQ(out,
            "[Zone]\n"
            "{\n"
            "\tname=court yard;\n"
            "\tCount=3;\n"
            "\t[Objects]\n"
            "\t{\n"
            "\t\ta=1 2 3;\n"
            "\t}\n"
            "\t[Empty]\n"
            "\t{\n"
            "\t}\n"
            "}\n");

  // Read back through the parser: same sections, keys and texts.
  auto reread = TextData::CreateFromText(out, "again");
  ASSERT_TRUE(reread->IsLoaded());
  // Zone is now a child of the newly parsed root, so the expected dump wraps it in its name and
  // braces.
  EXPECT_EQ(Dump(*reread), "[" + zone->GetName() + "]{" + Dump(*zone) + "}");
}

TEST(TextDataWrite, DeepTreesAndLongValuesAreWrittenWhole) {
  auto root = TextData::CreateEmpty();
  TextData* section = root.get();
  // Twenty nested sections, the outermost written at indent 0. The innermost header thus has 19
  // tabs and its value 20.
  for (int i = 0; i < 20; ++i) {
    section = section->AddSection("s");
  }
  const std::string longText(5000, 'v');
  section->AddValue("k", longText);

  std::string out;
  ASSERT_TRUE(root->GetChildren()[0]->WriteSection(out, 0));
  EXPECT_NE(out.find(std::string(19, '\t') + "[s]\n"), std::string::npos);
  EXPECT_NE(out.find(std::string(20, '\t') + "k=" + longText + ";\n"), std::string::npos) << "value cut";
  auto reread = TextData::CreateFromText(out, "again");
  std::string path;
  for (int i = 0; i < 20; ++i) {
    path += "s/";
  }
  // Compares inside EXPECT_TRUE, so a failure does not print the 5000-character text.
  EXPECT_TRUE(reread->GetString(path + "k", "") == longText);
}

// Each row holds one part that parsing would change or reject. "a;b" would end at the ';', " lead"
// would lose its blank, an empty text would be skipped, and key "k=j" would come back as k with
// the text "j=1".
TEST(TextDataWrite, RefusesWhatWouldNotReadBack) {
  struct Bad {
    const char* section;
    const char* key;
    const char* text;
  };
  const Bad cases[] = {
      {"s", "k", "a;b"},   {"s", "k", "a{b"},     {"s", "k", "a}b"},  {"s", "k", "http://x"},
      {"s", "k", "a/*b"},  {"s", "k", " lead"},   {"s", "k", "trail\n"}, {"s", "k", ""},
      {"s", "-k", "1"},    {"s", "k=j", "1"},     {"s", "k ", "1"},   {"s", "", "1"},
      {"s]t", "k", "1"},   {"s{", "k", "1"},      {" s", "k", "1"},   {"s//", "k", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "|" + c.key + "|" + c.text);
    auto root = TextData::CreateEmpty();
    root->AddSection(c.section)->AddValue(c.key, c.text);
    // Filled beforehand to show that a refused write leaves the caller's string as it was, with no
    // partial section appended.
    std::string out = "kept";
    EXPECT_FALSE(root->GetChildren()[0]->WriteSection(out, 0));
    EXPECT_EQ(out, "kept");
  }

  // A tree deeper than the reader accepts is refused as well.
  auto root = TextData::CreateEmpty();
  TextData* section = root.get();
  // The "<=" makes kMaxDepth + 1 nested sections, one more than ParseBlock accepts. Their names
  // are valid, so depth is the only reason to refuse.
  for (int i = 0; i <= TextData::kMaxDepth; ++i) {
    section = section->AddSection("s");
  }
  std::string out;
  EXPECT_FALSE(root->GetChildren()[0]->WriteSection(out, 0));
  EXPECT_TRUE(out.empty());
}

}  // namespace
