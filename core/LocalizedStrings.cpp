/*
 * Turns a text key into wide text in two steps: the key table gives an id, and the game blob gives
 * the text under that id. Lookup chooses the key, Resolve fills the cache entry for the id, and
 * ResolveInto expands bracketed placeholders by calling back into GetString and GetKeyName. The
 * resolver is therefore re-entrant, and the cache, depth_ and buildingKeyNames_ keep that
 * recursion finite. Returned pointers lead into map and list nodes that are not erased here, which
 * is what lets callers hold on to them.
 */
#include "core/LocalizedStrings.h"

#include <atomic>
#include <cstdint>
#include <utility>

#include "core/TaddoGameOptions.h"
#include "foundation/File.h"
#include "foundation/LanguageText.h"
#include "foundation/StringBlob.h"
#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "scene/InputManager.h"

namespace {

// Results for the two failure cases, so callers get a valid pointer rather than null: empty for a
// text that cannot be found, a space for a key code without a name.
constexpr char16_t kEmptyText[] = u"";
constexpr char16_t kSpaceText[] = u" ";

// Atomic because the counting callback may run on any thread; relaxed order is enough, as the
// count guards no other data.
std::atomic<int> g_stringLoadFailures{0};

// The binding each placeholder names, read at the moment a text is resolved.
int KeyCodeForPlaceholder(std::string_view name) {
  // Holds a pointer to member rather than a value, so the table can be constant while the binding
  // comes from the current options at each call.
  struct Row {
    std::string_view name;
    int32_t TaddoGameOptions::*binding;
  };
  static constexpr Row kRows[] = {
      {"A", &TaddoGameOptions::keyJump},       {"B", &TaddoGameOptions::keySpin},
      {"START", &TaddoGameOptions::keySpin},   {"X", &TaddoGameOptions::keyAttack},
      {"LT", &TaddoGameOptions::keyHover},     {"RT", &TaddoGameOptions::keyWhammy},
      {"LS", &TaddoGameOptions::keyLook},      {"Y", &TaddoGameOptions::keyPickup},
      {"LEFT", &TaddoGameOptions::keyLeft},    {"RIGHT", &TaddoGameOptions::keyRight},
      {"UP", &TaddoGameOptions::keyForward},   {"DOWN", &TaddoGameOptions::keyBackward},
  };
  for (const Row& row : kRows) {
    if (row.name == name) return GetGameOptions().*row.binding;
  }
  // BuildKeyNames gives code 0 no name, so an unknown placeholder such as [FOO] shows as a single
  // space in the keyboard text.
  return 0;
}

// An empty section for a table that lacks "strings": every key is missing.
const TextData& EmptySection() {
  static const std::unique_ptr<TextData> empty = TextData::CreateEmpty();
  return *empty;
}

}  // namespace

LocalizedStrings::LocalizedStrings() : table_(TextData::CreateEmpty()) {
  File file;
  if (file.OpenRead("game:\\TaddoStrings.tdf")) {
    const int32_t size = file.GetSize();
    // A size of zero or less gives an empty buffer, and a short or failed read trims it to the
    // bytes that arrived: with a size of 100 and 80 bytes read, 80 are parsed and no padding zeros
    // follow.
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    const int32_t read = text.empty() ? 0 : file.Read(text.data(), size);
    text.resize(read > 0 ? static_cast<size_t>(read) : 0);
    file.Close();
    table_->ParseBlock(text, "taddoStrings.tdf");
  }
  strings_ = table_->FindSection("strings", true);
  // strings_ borrows from table_ or from the shared empty section; it owns nothing.
  if (strings_ == nullptr) strings_ = &EmptySection();
}

LocalizedStrings::LocalizedStrings(std::string_view tableText) : table_(TextData::CreateEmpty()) {
  table_->ParseBlock(tableText, "taddoStrings.tdf");
  strings_ = table_->FindSection("strings", true);
  if (strings_ == nullptr) strings_ = &EmptySection();
}

LocalizedStrings::~LocalizedStrings() {
  StringBlob::Free(gameBlob_);
  StringBlob::Free(systemBlob_);
}

void LocalizedStrings::LoadSystemStrings() {
  // The old blob goes first, so a failed load leaves no system strings rather than those of the
  // previous language.
  StringBlob::Free(systemBlob_);
  systemBlob_ = StringBlob::Load(FormatString("game://strings/%s/systemstrings.blob", GetLanguageCode().c_str()));
}

void LocalizedStrings::LoadGameStrings() {
  StringBlob* blob =
      StringBlob::Load(FormatString("game:\\strings\\%s\\taddostrings.blob", GetLanguageCode().c_str()));
  if (blob == nullptr) blob = StringBlob::Load("game:\\strings\\en\\taddostrings.blob");
  // The localized key names are texts of this blob, so it must be in place before they are built.
  SetGameBlob(blob);
  BuildKeyNames();
}

void LocalizedStrings::SetGameBlob(StringBlob* blob) {
  // The same blob handed in twice must not be freed, or gameBlob_ would point at released memory.
  if (blob != gameBlob_) StringBlob::Free(gameBlob_);
  gameBlob_ = blob;
}

int LocalizedStrings::FindStringId(std::string_view key) const {
  const TextDataValue* value = strings_->FindValue(key, true);
  if (value == nullptr) return -1;
  // Read as 64 bits so that a value out of range is seen as such: 65536 gives -1 here, whereas
  // narrowing it to 16 bits first would turn it into id 0.
  const int64_t id = value->GetWideInt();
  return id >= 0 && id <= 0xFFFF ? static_cast<int>(id) : -1;
}

const char16_t* LocalizedStrings::Lookup(std::string_view key, bool forMenu, bool countMiss) {
  if (IsKeyboardMouseActive()) {
    // Nested look-ups overwrite keyScratch_, so it must not be read once SubstituteGlyphs has
    // started; by then only the id is needed.
    keyScratch_.assign(key);
    keyScratch_ += "_keys";
    const int id = FindStringId(keyScratch_);
    if (id != -1) return SubstituteGlyphs(id, forMenu);
  }
  const int id = FindStringId(key);
  if (id == -1) {
    if (countMiss) RecordMiss(key);
    return kEmptyText;
  }
  // A key with an id can still lack text. That counts as a miss only while a blob is loaded.
  if (countMiss && gameBlob_ != nullptr && StringBlob::GetString(gameBlob_, static_cast<uint16_t>(id)).empty()) {
    RecordMiss(key);
  }
  return SubstituteGlyphs(id, forMenu);
}

void LocalizedStrings::RecordMiss(std::string_view key) {
  if (auto it = misses_.find(key); it != misses_.end()) {
    // Stops at the largest value instead of wrapping to 0.
    if (it->second != UINT32_MAX) ++it->second;
  } else if (misses_.size() < kMaxMissKeys) {
    misses_.emplace(std::string(key), 1u);
  }
}

const char16_t* LocalizedStrings::SubstituteGlyphs(int64_t id, bool forMenu) {
  if (id < 0 || id > 0xFFFF) return kEmptyText;
  const CachedText* text = Resolve(static_cast<int>(id));
  if (text == nullptr) return kEmptyText;
  if (!IsKeyboardMouseActive()) return text->padText.c_str();
  return forMenu ? text->keyboardMenuText.c_str() : text->keyboardText.c_str();
}

// The entry goes into the cache before its placeholders resolve, so a text that
// names itself, directly or through others, finds its own (still empty) entry
// instead of resolving again.
const CachedText* LocalizedStrings::Resolve(int id) {
  if (auto found = cache_.find(id); found != cache_.end()) return &found->second;
  // Checked before the entry is made, so a text that lies too deep is not cached as empty and can
  // still resolve when asked for at a shallower level. The outermost text and seven below it
  // resolve; the next reads as empty.
  if (depth_ >= kMaxResolveDepth) return nullptr;
  CachedText& entry = cache_[id];
  const std::u16string_view raw = StringBlob::GetString(gameBlob_, static_cast<uint16_t>(id));
  // Built in a local and moved in at the end, so a text that names itself never sees a half-built
  // entry. The reference to the map node stays valid although nested calls insert more entries.
  CachedText resolved;
  resolved.raw.assign(raw);
  ++depth_;
  ResolveInto(raw, resolved);
  --depth_;
  entry = std::move(resolved);
  return &entry;
}

// Plain characters go to all three texts, while a placeholder expands differently in each. With
// keyJump at 32, "Press [A]" ends in the name of key 32 for play, in the text of "key_return" for
// menus, and in the text of the key "A" for a pad.
void LocalizedStrings::ResolveInto(std::u16string_view raw, CachedText& out) {
  size_t i = 0;
  while (i < raw.size()) {
    const char16_t c = raw[i];
    if (c != u'[') {
      out.keyboardText += c;
      out.padText += c;
      out.keyboardMenuText += c;
      ++i;
      continue;
    }
    const size_t close = raw.find(u']', i + 1);
    if (close == std::u16string_view::npos) {
      ++i;  // an unclosed '[' is dropped, the rest copies as it is
      continue;
    }
    // Upper case, so [a] and [A] name the same text and binding.
    const std::string name = ToNarrow(ToUpperWide(raw.substr(i + 1, close - i - 1)));
    i = close + 1;

    out.padText += GetString(name, false);

    const int code = KeyCodeForPlaceholder(name);
    // In menus these placeholders take fixed key texts whatever the player has bound, so the bound
    // key's name must not be added after them.
    bool menuDone = false;
    if (name == "A") {
      out.keyboardMenuText += GetString("key_return", false);
      menuDone = true;
    } else if (name == "B" || name == "START") {
      out.keyboardMenuText += GetString("key_esc", false);
      menuDone = true;
    }
    const char16_t* keyName = GetKeyName(code);
    out.keyboardText += keyName;
    if (!menuDone) out.keyboardMenuText += keyName;
  }
}

const char16_t* LocalizedStrings::GetKeyName(int code) {
  // A key text read while the table is being built sees the rows filled so far.
  if (keyNames_.empty() && !buildingKeyNames_) BuildKeyNames();
  const auto found = keyNames_.find(code);
  return found != keyNames_.end() ? found->second->c_str() : kSpaceText;
}

void LocalizedStrings::SetKeyName(int code, std::u16string_view name) {
  const std::u16string*& slot = keyNames_[code];
  // An equal name keeps its old text, so a rebuild in the same language adds nothing to
  // keyNameTexts_, which otherwise only grows.
  if (slot != nullptr && *slot == name) return;
  slot = &keyNameTexts_.emplace_back(name);
}

void LocalizedStrings::BuildKeyNames() {
  if (buildingKeyNames_) return;
  // Raised before the first GetString, because a name text with a placeholder in it leads back to
  // GetKeyName, which would start the build again while the table is still empty.
  buildingKeyNames_ = true;
  SetKeyName(27, GetString("key_esc", false));
  // Letter and digit codes equal their characters, so 65 is named "A".
  for (int c = 'A'; c <= 'Z'; ++c) SetKeyName(c, std::u16string(1, static_cast<char16_t>(c)));
  for (int c = '0'; c <= '9'; ++c) SetKeyName(c, std::u16string(1, static_cast<char16_t>(c)));
  // The function keys follow on from 111: F1 is 112 and F11 is 122.
  for (int f = 1; f <= 11; ++f) SetKeyName(111 + f, ToWide(FormatString("F%d", f)));
  static constexpr std::pair<int, std::u16string_view> kSymbols[] = {
      {189, u"-"}, {187, u"="}, {219, u"["}, {221, u"]"}, {220, u"\\"},
      {186, u";"}, {222, u"'"}, {191, u"/"}, {190, u"."}, {188, u","},
  };
  for (const auto& [code, name] : kSymbols) SetKeyName(code, name);
  static constexpr std::pair<int, std::string_view> kLocalized[] = {
      {17, "key_control"}, {13, "key_return"}, {9, "key_tab"},      {16, "key_shift"},
      {32, "key_space"},   {8, "key_backspace"}, {45, "key_insert"}, {46, "key_delete"},
      {36, "key_home"},    {35, "key_end"},    {33, "key_pgup"},     {34, "key_pgdn"},
  };
  // A key whose text is missing gets an empty name, not the single space of a code without a row.
  for (const auto& [code, key] : kLocalized) SetKeyName(code, GetString(key, false));
  SetKeyName(192, u"~");
  static constexpr std::pair<int, std::string_view> kArrows[] = {
      {38, "key_up"}, {40, "key_down"}, {37, "key_left"}, {39, "key_right"}};
  for (const auto& [code, key] : kArrows) SetKeyName(code, GetString(key, false));
  static constexpr std::pair<int, std::u16string_view> kNumPad[] = {
      {111, u"Num/"}, {106, u"Num*"}, {109, u"Num-"}, {107, u"Num+"}};
  for (const auto& [code, name] : kNumPad) SetKeyName(code, name);
  // The fonts draw the mouse buttons at these three characters.
  SetKeyName(253, u"\u010A");
  SetKeyName(254, u"\u010B");
  SetKeyName(255, u"\u010C");
  buildingKeyNames_ = false;
}

LocalizedStrings& GetLocalizedStrings() {
  static LocalizedStrings instance;
  return instance;
}

void CountStringLoadFailure(const char* /*path*/) { g_stringLoadFailures.fetch_add(1, std::memory_order_relaxed); }

int GetStringLoadFailureCount() { return g_stringLoadFailures.load(std::memory_order_relaxed); }
