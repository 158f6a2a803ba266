#pragma once

// A text-data section: ordered key-and-value entries and ordered child
// sections, each with an index from the lower-cased name to the first entry
// of that name. A whole file parses into one root section.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/TextDataValue.h"
#include "foundation/math/Vector3.h"
#include "foundation/math/Vector4.h"

class File;

class TextData {
 public:
  // Sections nested deeper than this fail the parse, so hostile input cannot
  // exhaust the stack; the writer refuses such trees for the same reason.
  static constexpr int kMaxDepth = 64;

  TextData() = default;
  ~TextData() = default;
  TextData(const TextData&) = delete;
  TextData& operator=(const TextData&) = delete;

  // The loaded flag of the result tells whether the load succeeded.
  static std::unique_ptr<TextData> CreateFromFile(std::string_view path);
  static std::unique_ptr<TextData> CreateFromStream(File& file, std::string_view name);
  // Parses with ParseBlock directly: no comment stripping, no XDF envelope.
  static std::unique_ptr<TextData> CreateFromText(std::string_view text, std::string_view name);
  static std::unique_ptr<TextData> CreateEmpty();
  // The file's sections, shared by every reader in the process and read again
  // only when the file has changed since; for files that several loaders read
  // on each level load. Never null: a file that does not load gives a section
  // whose loaded flag is false.
  static std::shared_ptr<const TextData> ReadShared(std::string_view path);

  // The shared section that look-ups return for a missing section: named
  // "NOT FOUND", loaded, empty. It is const so nobody can add to it.
  static const TextData& GetNotFound();

  bool LoadFile(std::string_view path);
  // Takes the file's whole content, removes an XDF envelope, cuts at the
  // first zero byte, strips comments and parses.
  bool LoadFromStream(File& file, std::string_view name);
  // Parses `text` (up to its first zero byte) as a block body.
  bool ParseBlock(std::string_view text, std::string_view name);
  void Clear();

  // A path is names separated by '/' or '\\', matched ignoring case. When a
  // step is missing: null if `nullWhenMissing`, else the shared "NOT FOUND"
  // section or the shared empty value.
  const TextData* FindSection(std::string_view path, bool nullWhenMissing = false) const;
  const TextDataValue* FindValue(std::string_view path, bool nullWhenMissing = false) const;

  std::string GetString(std::string_view path, std::string_view defaultValue) const;
  int32_t GetInt(std::string_view path, int32_t defaultValue) const;
  double GetFloat(std::string_view path, double defaultValue) const;
  bool GetBool(std::string_view path, bool defaultValue) const;
  // "%f %f %f[ %f]" in the "C" locale; components the text does not supply
  // keep the default's.
  Vector3 GetVector3(std::string_view path, const Vector3& defaultValue) const;
  Vector4 GetVector4(std::string_view path, const Vector4& defaultValue) const;

  TextData* AddSection(std::string_view name);
  const TextDataValue* AddValue(std::string_view name, std::string_view text);

  // Writes a notice line, "Version = 1;" and the root's children (not the
  // root's own values). Nothing is written, and false returned, when the
  // path does not open or the tree would not read back the same (see
  // CanWrite).
  bool SaveFile(std::string_view path) const;
  // One section and its subtree, indented by `depth` tabs. Writes nothing
  // and returns false when the subtree would not read back the same.
  bool WriteSection(File& file, int depth) const;
  bool WriteSection(std::string& out, int depth) const;
  // Whether this section and its subtree, written at `depth`, read back
  // with the same names and texts: no ';', '{', '}', "//", "/*" or zero
  // byte in the wrong place, no blanks the reader would trim, no empty
  // value, no nesting beyond kMaxDepth.
  bool CanWrite(int depth) const;

  const std::string& GetName() const { return name_; }
  bool IsLoaded() const { return loaded_; }
  const std::vector<const TextDataValue*>& GetValues() const { return values_; }
  const std::vector<std::unique_ptr<TextData>>& GetChildren() const { return children_; }

  // Blanks the comments of `text` in place, keeping line breaks. False on
  // an unterminated block comment.
  static bool StripComments(std::string& text);
  // Position of the '}' closing the '{' at `position`, or -1.
  static long FindClosingBrace(std::string_view text, size_t position);

 private:
  bool ParseBody(std::string_view text, int depth);
  void FormatSection(std::string& out, int depth) const;

  std::string name_;
  bool loaded_ = false;
  // Values live in chunks that never reallocate, so pointers to them stay
  // valid while more are added; a small section needs one allocation.
  std::vector<TextDataValue> firstValueChunk_;
  std::vector<std::vector<TextDataValue>> moreValueChunks_;  // each twice the last
  std::vector<const TextDataValue*> values_;
  std::vector<std::unique_ptr<TextData>> children_;
  // The indexes from the lower-cased name to the first entry of that name:
  // open-addressing slots (see TextData.cpp). Short lists have none and are
  // searched in order, which finds the same entry.
  std::vector<uint64_t> valueSlots_;
  std::vector<uint64_t> childSlots_;
};

// Writes all of `text` to an open file; false when any of it is not written.
bool WriteWholeText(File& file, std::string_view text);
