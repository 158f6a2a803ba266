#pragma once

// Symbolic text keys to wide text in the player's language. Texts live in the
// game's string blob, addressed by the 16-bit ids that "game:\TaddoStrings.tdf"
// gives each key in its section "strings". Control placeholders in square
// brackets ([A], [START], [LT] ...) become a pad button's glyph, or the name of
// the key the player bound to that action, depending on the active input device.
// Main thread only.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class StringBlob;
class TextData;

// One blob text with its placeholders resolved, built once per string id.
struct CachedText {
  std::u16string raw;
  std::u16string keyboardText;      // placeholders as the names of the bound keys
  std::u16string padText;           // placeholders as the localized text of their names
  std::u16string keyboardMenuText;  // as keyboardText, but [A] is return and [B]/[START] escape
};

class LocalizedStrings {
 public:
  // Texts that name other texts through placeholders resolve this many levels
  // deep; deeper ones read as empty, so no chain in the data can exhaust the stack.
  static constexpr int kMaxResolveDepth = 8;

  // Reads "game:\TaddoStrings.tdf"; when it cannot be read every key is missing.
  LocalizedStrings();
  // The key table parsed from text already in memory.
  explicit LocalizedStrings(std::string_view tableText);
  ~LocalizedStrings();
  LocalizedStrings(const LocalizedStrings&) = delete;
  LocalizedStrings& operator=(const LocalizedStrings&) = delete;

  // "game://strings/<lang>/systemstrings.blob", no fallback.
  void LoadSystemStrings();
  // "game:\strings\<lang>\taddostrings.blob", else the English one; then the key
  // names are built in that language.
  void LoadGameStrings();
  // Takes the blob (null allowed) in place of a loaded one; freed with this object.
  void SetGameBlob(StringBlob* blob);

  // The text of a key for the active input device; forMenu picks the menu
  // wording of [A], [B] and [START] for keyboard players. While the keyboard is
  // active a key + "_keys" entry wins. Never null; the text stays valid as long
  // as this object.
  const char16_t* GetString(std::string_view key, bool forMenu) { return Lookup(key, forMenu, true); }
  // The same for a key that may well have no text (a sound that may have a
  // subtitle): its miss is not counted.
  const char16_t* GetOptionalString(std::string_view key, bool forMenu) { return Lookup(key, forMenu, false); }
  // The same for a string id; ids outside 0..65535 give empty text.
  const char16_t* SubstituteGlyphs(int64_t id, bool forMenu);
  // The name of a Windows virtual-key code (253..255: the mouse buttons); a
  // single space for a code without one. Builds the table when it is empty.
  const char16_t* GetKeyName(int code);
  // (Re)fills the key-name table; localized names come from GetString.
  void BuildKeyNames();

  // The key's string id, -1 when the table lacks it or gives one outside 0..65535.
  // A probe: it counts no miss.
  int FindStringId(std::string_view key) const;

  // How often GetString was asked for each key that has no text: the table lacks it,
  // or the loaded game blob has nothing under its id. Read and cleared by tests.
  using MissCounts = std::map<std::string, uint32_t, std::less<>>;
  static constexpr size_t kMaxMissKeys = 512;
  const MissCounts& GetMisses() const { return misses_; }
  void ClearMisses() { misses_.clear(); }
  const StringBlob* GetGameBlob() const { return gameBlob_; }
  const StringBlob* GetSystemBlob() const { return systemBlob_; }
  size_t GetCachedCount() const { return cache_.size(); }

 private:
  const char16_t* Lookup(std::string_view key, bool forMenu, bool countMiss);
  const CachedText* Resolve(int id);
  void ResolveInto(std::u16string_view raw, CachedText& out);
  void SetKeyName(int code, std::u16string_view name);
  void RecordMiss(std::string_view key);

  StringBlob* systemBlob_ = nullptr;
  StringBlob* gameBlob_ = nullptr;
  std::unique_ptr<TextData> table_;
  const TextData* strings_ = nullptr;  // never null: an empty section when the table lacks one
  // Node-based, so the texts handed out never move.
  std::map<int, CachedText> cache_;
  // Key code -> name. Names are never changed in place: a rebuild that renames
  // a key adds a new text, so names handed out before stay valid.
  std::map<int, const std::u16string*> keyNames_;
  std::list<std::u16string> keyNameTexts_;
  int depth_ = 0;
  bool buildingKeyNames_ = false;
  std::string keyScratch_;
  // Bounded: past kMaxMissKeys keys only the ones already held are counted.
  MissCounts misses_;
};

// The instance, built on first use.
LocalizedStrings& GetLocalizedStrings();

// The file-read error callback the program installs while it loads its string
// blobs: counts the failure, ignores the path. Safe from any thread.
void CountStringLoadFailure(const char* path);
int GetStringLoadFailureCount();
