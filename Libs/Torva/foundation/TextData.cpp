/*
 * Parses nested bracketed sections and key-and-value entries into a tree, finds entries by path
 * and writes trees back as text. A file load removes any envelope and the comments, then the
 * parser walks the text and recurses for a section's body. Parsed and hand-added entries alike are
 * appended to an ordered list first and entered in its hash index second, because the index stores
 * list positions. Look-ups go down the child indexes step by step and end in the value index.
 * Writing checks a whole subtree before formatting it. A mutex-guarded table keeps parsed files
 * for shared read-only use.
 */
#include "foundation/TextData.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "foundation/CoreSystem.h"
#include "foundation/File.h"
#include "foundation/FileHandler.h"
#include "foundation/FileSystem.h"
#include "foundation/Xdf.h"

namespace {

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

inline bool IsKeyStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

size_t SkipBlanks(std::string_view text, size_t p) {
  while (p < text.size() && IsBlank(text[p])) {
    ++p;
  }
  return p;
}

// End of `text[begin, end)` without its trailing blanks.
size_t TrimEnd(std::string_view text, size_t begin, size_t end) {
  while (end > begin && IsBlank(text[end - 1])) {
    --end;
  }
  return end;
}

// A file load blanks comments and cuts at the first zero byte, so a name or text holding either
// would not come back whole.
bool HasCommentOrNul(std::string_view text) {
  return text.find("//") != std::string_view::npos || text.find("/*") != std::string_view::npos ||
         text.find('\0') != std::string_view::npos;
}

bool HasOuterBlank(std::string_view text) {
  return !text.empty() && (IsBlank(text.front()) || IsBlank(text.back()));
}

// A ']' would end the name early, and a brace would upset the brace counting of the enclosing
// section. An empty name passes, since "[]" parses to one.
bool CanWriteSectionName(std::string_view name) {
  return name.find_first_of("]{}") == std::string_view::npos && !HasCommentOrNul(name) &&
         !HasOuterBlank(name);
}

// The first character matters because the parser picks the entry branch by it. A ';' may stay: the
// parser looks for '=' first.
bool CanWriteKey(std::string_view key) {
  return !key.empty() && IsKeyStart(key.front()) && key.find_first_of("={}") == std::string_view::npos &&
         !HasCommentOrNul(key) && !HasOuterBlank(key);
}

// '=' and ']' are allowed because a value runs to the next ';' whatever else it holds. Empty text
// is refused because the parser drops an entry such as "a=;".
bool CanWriteText(std::string_view text) {
  return !text.empty() && text.find_first_of(";{}") == std::string_view::npos && !HasCommentOrNul(text) &&
         !HasOuterBlank(text);
}

// Names match ignoring ASCII case, as the lower-cased keys of the indexes
// compare.
inline char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) {
      return false;
    }
  }
  return true;
}

// Characters are folded before hashing, so names that EqualFolded matches start at the same slot.
// The two 32-bit halves are mixed so that both affect the result.
uint32_t FoldedHash(std::string_view name) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : name) {
    hash = (hash ^ static_cast<unsigned char>(Fold(c))) * 1099511628211ull;
  }
  return uint32_t(hash ^ (hash >> 32));
}

// Lists shorter than this are searched in order rather than indexed.
constexpr size_t kIndexedFrom = 8;
// Room made for the first entries of a section: most hold a handful.
constexpr size_t kFirstCapacity = 4;

// A slot holds the name's hash in its high half and list position + 1 in its
// low half; 0 is free. Only the first entry of each name is placed.
inline uint64_t MakeSlot(uint32_t hash, size_t position) { return (uint64_t(hash) << 32) | uint64_t(position + 1); }
inline uint32_t SlotHash(uint64_t slot) { return uint32_t(slot >> 32); }
// Valid for an occupied slot only: a free slot's 0 would wrap round to the largest size_t.
inline size_t SlotPosition(uint64_t slot) { return size_t(uint32_t(slot)) - 1; }

// Linear probing: starts at the hash's low bits and steps on, wrapping at the end (with 32 slots,
// 31 is followed by 0). The mask needs a power-of-two slot count, and the loop needs a free slot
// or an equal name to end.
template <typename List>
void PlaceInIndex(std::vector<uint64_t>& slots, const List& list, size_t position) {
  const std::string_view name = std::to_address(list[position])->GetName();
  const uint32_t hash = FoldedHash(name);
  const size_t mask = slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    if (slots[i] == 0) {
      slots[i] = MakeSlot(hash, position);
      return;
    }
    // The stored hash is compared first, so names are read only on a likely match. std::to_address
    // lets raw pointers and unique_ptr lists share this code.
    if (SlotHash(slots[i]) == hash && EqualFolded(std::to_address(list[SlotPosition(slots[i])])->GetName(), name)) {
      return;  // an earlier entry of that name keeps the index
    }
  }
}

// Most sections hold a handful of entries: room for several at once saves
// the first regrowths, which dominate parsing many small sections.
template <typename List, typename Entry>
void Append(List& list, Entry entry) {
  if (list.capacity() == 0) {
    list.reserve(kFirstCapacity);
  }
  list.push_back(std::move(entry));
}

// Indexes the entry just appended to `list`.
template <typename List>
void AddToIndex(std::vector<uint64_t>& slots, const List& list) {
  // Seven entries have no index; the eighth creates one.
  if (list.size() < kIndexedFrom) {
    return;
  }
  if (slots.empty()) {
    slots.assign(32, 0);
    // Goes in list order, so the first of several equal names is the one that gets the slot.
    for (size_t position = 0; position < list.size(); ++position) {
      PlaceInIndex(slots, list, position);
    }
    return;
  }
  // Keeps at least half the slots free, which is what ends the probing loops. With 32 slots, the
  // 17th entry gives 34 > 32 and the table grows to 64.
  if (list.size() * 2 > slots.size()) {
    // The placed names are all different, so they move over in any order.
    std::vector<uint64_t> grown(slots.size() * 2, 0);
    const size_t mask = grown.size() - 1;
    for (const uint64_t slot : slots) {
      if (slot != 0) {
        // The slot carries its own hash, so no name has to be read or hashed again.
        size_t i = SlotHash(slot) & mask;
        while (grown[i] != 0) {
          i = (i + 1) & mask;
        }
        grown[i] = slot;
      }
    }
    slots.swap(grown);
  }
  // Places the last entry only, so this function must run once after each Append; an entry skipped
  // here would stay unfindable.
  PlaceInIndex(slots, list, list.size() - 1);
}

// Returns a plain pointer to the first entry of that name, or null. The list keeps ownership.
template <typename List>
auto FindInIndex(const std::vector<uint64_t>& slots, const List& list, std::string_view name)
    -> decltype(std::to_address(list[0])) {
  if (slots.empty()) {
    for (const auto& entry : list) {
      if (EqualFolded(std::to_address(entry)->GetName(), name)) {
        return std::to_address(entry);
      }
    }
    return nullptr;
  }
  const uint32_t hash = FoldedHash(name);
  const size_t mask = slots.size() - 1;
  // A free slot proves the name absent, because entries are never removed singly: Clear empties
  // the whole index.
  for (size_t i = hash & mask; slots[i] != 0; i = (i + 1) & mask) {
    if (SlotHash(slots[i]) == hash) {
      const auto entry = std::to_address(list[SlotPosition(slots[i])]);
      if (EqualFolded(entry->GetName(), name)) {
        return entry;
      }
    }
  }
  return nullptr;
}

}  // namespace

bool WriteWholeText(File& file, std::string_view text) {
  if (text.empty()) {
    return true;
  }
  // Write takes and returns an int32_t count, so a longer text is refused before the cast could
  // change its size.
  if (text.size() > size_t(INT32_MAX)) {
    return false;
  }
  return file.Write(text.data(), int32_t(text.size())) == int32_t(text.size());
}

std::unique_ptr<TextData> TextData::CreateFromFile(std::string_view path) {
  auto data = std::make_unique<TextData>();
  data->LoadFile(path);
  return data;
}

std::unique_ptr<TextData> TextData::CreateFromStream(File& file, std::string_view name) {
  auto data = std::make_unique<TextData>();
  data->LoadFromStream(file, name);
  return data;
}

std::unique_ptr<TextData> TextData::CreateFromText(std::string_view text, std::string_view name) {
  auto data = std::make_unique<TextData>();
  data->ParseBlock(text, name);
  return data;
}

// The new section has no name, and its loaded flag is false, since nothing was parsed.
std::unique_ptr<TextData> TextData::CreateEmpty() { return std::make_unique<TextData>(); }

namespace {

struct SharedTextFile {
  // Compared along with the status, so an entry stops matching when the asked path resolves
  // elsewhere.
  std::string resolved;
  platform::FileInfo info;
  std::shared_ptr<const TextData> sections;
};

std::mutex& SharedTextMutex() {
  static std::mutex mutex;
  return mutex;
}

// By the path as asked: the sections keep that name.
std::unordered_map<std::string, SharedTextFile>& SharedTextFiles() {
  static std::unordered_map<std::string, SharedTextFile> files;
  return files;
}

bool SameStatus(const platform::FileInfo& a, const platform::FileInfo& b) {
  return a.size == b.size && a.modifiedTime == b.modifiedTime && a.changedTime == b.changedTime;
}

}  // namespace

// The status is taken before the contents are read. If the file changes in between, the stored
// status is the older one, so the next call sees a difference and reads again.
std::shared_ptr<const TextData> TextData::ReadShared(std::string_view path) {
  std::string resolved;
  platform::FileInfo info;
  bool settled = false;
  const bool onDisk = GetFileSystem().FindFileStatus(path, resolved, info, settled);
  const std::string key(path);
  if (onDisk) {
    std::lock_guard<std::mutex> lock(SharedTextMutex());
    auto it = SharedTextFiles().find(key);
    if (it != SharedTextFiles().end() && it->second.resolved == resolved && SameStatus(it->second.info, info)) {
      return it->second.sections;
    }
  }
  // Read without holding the lock, so a slow parse does not block readers of other paths. Two
  // threads may both miss and read the same file; the later one to finish decides the table entry.
  std::shared_ptr<const TextData> sections = CreateFromFile(path);
  std::lock_guard<std::mutex> lock(SharedTextMutex());
  // Only times that a later change must move are trusted to tell the file is the same.
  if (onDisk && settled && sections->IsLoaded()) {
    SharedTextFiles()[key] = SharedTextFile{std::move(resolved), info, sections};
  } else {
    // Drops an older entry that no longer stands for the file. Callers still holding its sections
    // keep them alive through their shared_ptr.
    SharedTextFiles().erase(key);
  }
  return sections;
}

const TextData& TextData::GetNotFound() { return CoreSystem::Instance().GetNotFoundSection(); }

// Pointers handed out earlier to values and child sections become invalid. The name and the loaded
// flag stay as they were, so the loading methods set them separately.
void TextData::Clear() {
  valueSlots_.clear();
  childSlots_.clear();
  values_.clear();
  firstValueChunk_.clear();
  moreValueChunks_.clear();
  children_.clear();
}

bool TextData::LoadFile(std::string_view path) {
  Clear();
  // Reset before opening, so a failed open leaves an empty, unloaded section rather than the
  // previous contents.
  loaded_ = false;
  File file;
  if (!file.OpenRead(path)) {
    return false;
  }
  const bool loaded = LoadFromStream(file, path);
  file.Close();
  return loaded;
}

bool TextData::LoadFromStream(File& file, std::string_view name) {
  Clear();
  loaded_ = false;
  name_ = name;
  FileHandler* handler = file.GetHandler();
  if (handler == nullptr) {
    return false;
  }
  // The size asked after the read is the one the contents were read with.
  const char* contents = handler->GetContents(file.GetPath());
  const int32_t size = handler->GetSize();
  if (size < 0 || contents == nullptr) {
    return false;
  }
  const std::string_view content(contents, size_t(size));
  // The envelope is removed from a copy: the handler keeps its buffer cached
  // and a second load must see the same bytes.
  std::string text;
  if (IsXdfEnvelope(content)) {
    if (!UnmaskXdf(content, text)) {
      return false;
    }
  } else {
    text.assign(content);
  }
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) {
    text.resize(nul);
  }
  if (!StripComments(text)) {
    return false;
  }
  return ParseBlock(text, name);
}

bool TextData::ParseBlock(std::string_view text, std::string_view name) {
  Clear();
  loaded_ = false;
  name_ = name;
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) {
    text = text.substr(0, nul);
  }
  // On failure the entries parsed before the error stay in this section; only the flag and the
  // result tell that it is incomplete.
  loaded_ = ParseBody(text, 0);
  return loaded_;
}

// At the top of each round p stands behind a finished entry, and the body succeeds only if nothing
// but blanks remains there. "a = 1; [b] { c = 2; }" gives the value a with text "1" and a child b
// holding c.
bool TextData::ParseBody(std::string_view text, int depth) {
  size_t p = 0;
  for (;;) {
    p = SkipBlanks(text, p);
    if (p == text.size()) {
      return true;
    }
    const char c = text[p];
    if (c == '[') {
      const size_t nameBegin = SkipBlanks(text, p + 1);
      if (nameBegin == text.size()) {
        return false;
      }
      const size_t close = text.find(']', nameBegin);
      if (close == std::string_view::npos) {
        return false;
      }
      const size_t open = text.find('{', close + 1);
      if (open == std::string_view::npos) {
        return false;
      }
      const long end = FindClosingBrace(text, open);
      // The root's body has depth 0 and a child's body one more, so 64 nested levels parse and a
      // 65th fails the whole text.
      if (end < 0 || depth >= kMaxDepth) {
        return false;
      }
      auto child = std::make_unique<TextData>();
      // The child sees only the text between its braces: with '{' at 4 and '}' at 10, the five
      // characters from 5. It is appended after it parses, so a failed child is dropped.
      if (!child->ParseBody(text.substr(open + 1, size_t(end) - open - 1), depth + 1)) {
        return false;
      }
      child->loaded_ = true;
      child->name_ = text.substr(nameBegin, TrimEnd(text, nameBegin, close) - nameBegin);
      Append(children_, std::move(child));
      AddToIndex(childSlots_, children_);
      p = size_t(end) + 1;
    } else if (IsKeyStart(c)) {
      const size_t equals = text.find('=', p + 1);
      if (equals == std::string_view::npos) {
        return false;
      }
      const size_t valueBegin = SkipBlanks(text, equals + 1);
      if (valueBegin == text.size()) {
        return false;
      }
      // An entry without a value is skipped, so a later look-up treats the key as missing and uses
      // the default.
      if (text[valueBegin] == ';') {
        p = valueBegin + 1;
        continue;
      }
      const size_t semicolon = text.find(';', valueBegin + 1);
      if (semicolon == std::string_view::npos) {
        return false;
      }
      // Blanks inside stay and outer ones go: "a b = 1 2 ;" gives the key "a b" and the text "1
      // 2".
      AddValue(text.substr(p, TrimEnd(text, p, equals) - p),
               text.substr(valueBegin, TrimEnd(text, valueBegin, semicolon) - valueBegin));
      p = semicolon + 1;
    } else {
      return false;
    }
  }
}

bool TextData::StripComments(std::string& text) {
  size_t p = 0;
  while ((p = text.find("/*", p)) != std::string::npos) {
    // Searching from the "/*" itself makes "/*/" a whole comment.
    const size_t close = text.find("*/", p);
    if (close == std::string::npos) {
      return false;
    }
    for (size_t i = p; i < close + 2; ++i) {
      if (text[i] != '\r' && text[i] != '\n') {
        text[i] = ' ';
      }
    }
    p = close + 2;
  }
  p = 0;
  while ((p = text.find("//", p)) != std::string::npos) {
    while (p < text.size() && text[p] != '\0' && text[p] != '\r' && text[p] != '\n') {
      text[p++] = ' ';
    }
  }
  return true;
}

// The '{' at `position` is counted by the starting depth of 1. In "{a{b}c}" from 0, the '}' at 4
// brings the depth from 2 back to 1, and the one at 6 ends the search.
long TextData::FindClosingBrace(std::string_view text, size_t position) {
  // Jumps from '}' to '}' with memchr, counting the '{' passed on the way;
  // each search moves forward only, so the pass stays linear.
  long depth = 1;
  size_t from = position + 1;
  size_t nextOpen = text.find('{', from);
  for (;;) {
    const size_t close = text.find('}', from);
    if (close == std::string_view::npos) {
      return -1;
    }
    // npos is the largest size_t, so this loop also ends once no '{' is left.
    for (; nextOpen < close; nextOpen = text.find('{', nextOpen + 1)) {
      ++depth;
    }
    if (--depth == 0) {
      return long(close);
    }
    from = close + 1;
  }
}

// Each step takes the name before the next separator. An empty step is looked up as an empty name,
// so "" does not mean this section, and "a/" asks for an unnamed child of a.
const TextData* TextData::FindSection(std::string_view path, bool nullWhenMissing) const {
  const TextData* section = this;
  for (;;) {
    const size_t separator = path.find_first_of("/\\");
    if (const TextData* found = FindInIndex(section->childSlots_, section->children_, path.substr(0, separator))) {
      section = found;
    } else if (nullWhenMissing) {
      return nullptr;
    } else {
      // The rest of the path is looked up inside "NOT FOUND", which finds
      // nothing and ends there.
      section = &GetNotFound();
    }
    if (separator == std::string_view::npos) {
      return section;
    }
    path.remove_prefix(separator + 1);
  }
}

const TextDataValue* TextData::FindValue(std::string_view path, bool nullWhenMissing) const {
  const TextData* section = this;
  // A plain scan: find_last_of calls memchr once per character, which cost
  // more than the hashed look-up itself for the short names most callers pass.
  size_t nameStart = path.size();
  while (nameStart > 0 && path[nameStart - 1] != '/' && path[nameStart - 1] != '\\') {
    --nameStart;
  }
  // "a/b/c" gives a nameStart of 4, the section path "a/b" and the name "c". Without a separator
  // the value is looked up in this section itself.
  if (nameStart > 0) {
    section = FindSection(path.substr(0, nameStart - 1), nullWhenMissing);
    if (section == nullptr) {
      return nullptr;
    }
    path.remove_prefix(nameStart);
  }
  if (const TextDataValue* found = FindInIndex(section->valueSlots_, section->values_, path)) {
    return found;
  }
  return nullWhenMissing ? nullptr : &TextDataValue::GetEmpty();
}

// The getters ask for null on a missing key, because the shared empty value could not be told from
// a real entry and the default would be lost.
std::string TextData::GetString(std::string_view path, std::string_view defaultValue) const {
  const TextDataValue* value = FindValue(path, true);
  return value ? value->GetText() : std::string(defaultValue);
}

// The default covers a missing key only; a present text that is no number, such as "abc", reads as
// 0.
int32_t TextData::GetInt(std::string_view path, int32_t defaultValue) const {
  const TextDataValue* value = FindValue(path, true);
  return value ? value->GetInt() : defaultValue;
}

double TextData::GetFloat(std::string_view path, double defaultValue) const {
  const TextDataValue* value = FindValue(path, true);
  return value ? value->GetReal() : defaultValue;
}

bool TextData::GetBool(std::string_view path, bool defaultValue) const {
  const TextDataValue* value = FindValue(path, true);
  return value ? value->GetFlag() : defaultValue;
}

Vector3 TextData::GetVector3(std::string_view path, const Vector3& defaultValue) const {
  const TextDataValue* value = FindValue(path, true);
  if (value == nullptr) {
    return defaultValue;
  }
  // Starts from the default, so a short text replaces only its leading components: "1 2" over (0,
  // 0, 5) gives (1, 2, 5).
  float components[3] = {defaultValue.x, defaultValue.y, defaultValue.z};
  TextDataParse::ScanFloats(value->GetText(), ' ', components, 3);
  return {components[0], components[1], components[2]};
}

Vector4 TextData::GetVector4(std::string_view path, const Vector4& defaultValue) const {
  const TextDataValue* value = FindValue(path, true);
  if (value == nullptr) {
    return defaultValue;
  }
  float components[4] = {defaultValue.x, defaultValue.y, defaultValue.z, defaultValue.w};
  TextDataParse::ScanFloats(value->GetText(), ' ', components, 4);
  return {components[0], components[1], components[2], components[3]};
}

// This section owns the child, and the returned pointer survives further additions because the
// list holds unique_ptrs. A repeated name is stored too, but look-ups find the first.
TextData* TextData::AddSection(std::string_view name) {
  auto child = std::make_unique<TextData>();
  // The name must be set before AddToIndex, which hashes it.
  child->name_ = name;
  TextData* added = child.get();
  Append(children_, std::move(child));
  AddToIndex(childSlots_, children_);
  return added;
}

const TextDataValue* TextData::AddValue(std::string_view name, std::string_view text) {
  std::vector<TextDataValue>* chunk = moreValueChunks_.empty() ? &firstValueChunk_ : &moreValueChunks_.back();
  if (chunk->capacity() == 0) {
    chunk->reserve(kFirstCapacity);
  } else if (chunk->size() == chunk->capacity()) {
    // Chunks double: with room for 4 at first, the fifth value opens a chunk of 8 and the
    // thirteenth one of 16.
    const size_t capacity = chunk->capacity() * 2;
    // Growing the outer vector moves only the inner vectors' handles; their buffers, and so the
    // pointers in values_, stay put.
    chunk = &moreValueChunks_.emplace_back();
    chunk->reserve(capacity);
  }
  // Within its capacity the chunk never moves what it holds.
  const TextDataValue* added = &chunk->emplace_back(name, text);
  Append(values_, added);
  AddToIndex(valueSlots_, values_);
  return added;
}

bool TextData::CanWrite(int depth) const {
  // Written at `depth`, this section is nested depth + 1 levels deep.
  if (depth < 0 || depth >= kMaxDepth || !CanWriteSectionName(name_)) {
    return false;
  }
  for (const auto& value : values_) {
    if (!CanWriteKey(value->GetName()) || !CanWriteText(value->GetText())) {
      return false;
    }
  }
  for (const auto& child : children_) {
    if (!child->CanWrite(depth + 1)) {
      return false;
    }
  }
  return true;
}

// Checks nothing itself, so CanWrite must have accepted the subtree at this depth.
void TextData::FormatSection(std::string& out, int depth) const {
  const std::string indent(size_t(depth), '\t');
  out += indent;
  out += '[';
  out += name_;
  out += "]\n";
  out += indent;
  out += "{\n";
  // Values come out before child sections. Each list keeps its own order, but how the two were
  // interleaved in a source text is not kept.
  for (const auto& value : values_) {
    out += indent;
    out += '\t';
    out += value->GetName();
    out += '=';
    out += value->GetText();
    out += ";\n";
  }
  for (const auto& child : children_) {
    child->FormatSection(out, depth + 1);
  }
  out += indent;
  out += "}\n";
}

bool TextData::WriteSection(std::string& out, int depth) const {
  // Checked for the whole subtree up front, so a refusal deep inside leaves `out` untouched.
  if (!CanWrite(depth)) {
    return false;
  }
  FormatSection(out, depth);
  return true;
}

bool TextData::WriteSection(File& file, int depth) const {
  std::string text;
  return WriteSection(text, depth) && WriteWholeText(file, text);
}

bool TextData::SaveFile(std::string_view path) const {
  // The first line is a comment, so the result has to be read by a file or stream load; ParseBlock
  // would stop at its '/'. The version comes back as a value of the root.
  std::string text = "// Torva text data\nVersion = 1;\n";
  for (const auto& child : children_) {
    if (!child->WriteSection(text, 0)) {
      return false;
    }
  }
  // The file is opened only after all the text is built, so a refused tree never touches what is
  // at the path.
  File file;
  if (!file.OpenWrite(path)) {
    return false;
  }
  const bool written = WriteWholeText(file, text);
  // Close stands first so that it runs even after a failed write.
  return file.Close() && written;
}
