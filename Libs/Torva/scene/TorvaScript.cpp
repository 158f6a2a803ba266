/*
 * Runs the life of a script on a scene node, from registration of its variables to its removal.
 * Posted messages wait in a linked list whose entries live in the manager's pool, and PumpMessages
 * hands them in order to virtual handlers that subclasses override. The node reports stack changes
 * through OnStackChanged, and a script with timers that is covered or paused is reported to the
 * manager. Kill marks the script dead, takes it off the stack through the node and queues it, so
 * the object outlives the call. Registered variables are written as text by SaveVariables and read
 * back by LoadVariables, with strings passing through a percent encoding.
 */
#include "scene/TorvaScript.h"

#include <algorithm>
#include <cmath>
#include <typeindex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/Strings.h"
#include "foundation/TextData.h"
#include "foundation/TextDataValue.h"
#include "foundation/math/Vector3.h"
#include "scene/ScriptManager.h"
#include "scene/TorvaSceneNode.h"

namespace {

// The characters a saved string writes as codes, each with its two hex digits.
struct SavedCode {
  char character;
  // Two digits and a closing zero, so the code can be appended as a C string.
  char code[3];
};
// '%' has an entry of its own so that text which already looks like a code survives a round trip.
// Digits are matched exactly as written here: "%2F" is a code, "%2f" is plain text.
constexpr SavedCode kSavedCodes[] = {
    {'\0', "00"}, {'\t', "09"}, {'\n', "0A"}, {'\r', "0D"}, {' ', "20"},
    {'%', "25"},  {'/', "2F"},  {';', "3B"},  {'{', "7B"},  {'}', "7D"},
};

// The character that "%" + text[at, at + 2) stands for, or -1 when that is no code.
int CodeAt(std::string_view text, size_t at) {
  // Fewer than two characters left cannot be a code, so a '%' at the end of the text stays plain.
  if (at + 2 > text.size()) return -1;
  for (const SavedCode& entry : kSavedCodes) {
    // The cast keeps every result at 0 or above; the zero character gives 0, which callers must
    // tell apart from -1.
    if (text[at] == entry.code[0] && text[at + 1] == entry.code[1]) return static_cast<unsigned char>(entry.character);
  }
  return -1;
}

}  // namespace

// Storing the node does not put the script on its stack. The node's PushScript does that, and its
// OnStackChanged call then sets topOfNode_.
TorvaScript::TorvaScript(TorvaSceneNode* node) : node_(node) {}

TorvaScript::~TorvaScript() {
  // Holders of the cell may outlive the script; they find null in it from here on.
  if (lifeCell_ != nullptr) *lifeCell_ = nullptr;
  ClearMessages();
  // Deletion belongs to FlushDeletes; these keep a stray delete from leaving
  // the manager with a dangling pointer.
  if (timerCount_ > 0 || queuedForDelete_ || watchIndex_ >= 0) {
    GetManager().ForgetScript(this);
  }
}

// Made on first request and shared by all callers. A holder keeps the cell, not the script, alive,
// and must check the pointer inside before each use.
const std::shared_ptr<TorvaScript*>& TorvaScript::GetLifeCell() {
  if (lifeCell_ == nullptr) lifeCell_ = std::make_shared<TorvaScript*>(this);
  return lifeCell_;
}

bool TorvaScript::IsActivatable() { return false; }
void TorvaScript::Activate() {}
void TorvaScript::Deactivate() {}
void TorvaScript::Update() {}
void TorvaScript::OnTimer(int32_t) {}
void TorvaScript::OnAnimationFinished() {}
void TorvaScript::OnSecondaryAnimationFinished() {}
void TorvaScript::OnAnimationReplaced() {}
void TorvaScript::OnSecondaryAnimationReplaced() {}
void TorvaScript::OnAnimationEvent(const std::string&, float, float, int32_t) {}
void TorvaScript::OnAnimationSound(const std::string&, float, SoundNode*) {}
// Asked of the current top script before another is attached above it. False makes AttachScript
// kill the newcomer without pushing it.
bool TorvaScript::AcceptScript(const std::string&) { return true; }
void TorvaScript::OnScriptAboveRemoved(TorvaScript*) {}
void TorvaScript::HandleMessage(TorvaScript*, int32_t, MessageArgument) {}
void TorvaScript::OnEnter(TorvaSceneNode*) {}
void TorvaScript::OnExit(TorvaSceneNode*) {}
void TorvaScript::OnSoundFinished(const std::string&) {}
void TorvaScript::OnStreamFinished(const std::string&) {}
void TorvaScript::OnCollision(int32_t, TorvaSceneNode*, CollisionHit*) {}
// Empty on purpose: classes that keep it are not told of contacts (ListensToCollidedBy).
void TorvaScript::OnCollidedBy(int32_t, TorvaSceneNode*, CollisionHit*) {}

namespace {

// A function-local static is built on first use, so classes may be noted during static
// initialization in whatever order the files run.
std::unordered_set<std::type_index>& QuietCollidedByClasses() {
  static std::unordered_set<std::type_index> types;
  return types;
}

}  // namespace

void TorvaScript::NoteKeepsBaseCollidedBy(const std::type_info& type) { QuietCollidedByClasses().insert(type); }

bool TorvaScript::ListensToCollidedBy() const {
  // Negative means not asked yet; the answer is then kept as 0 or 1 for this object. A class must
  // therefore be noted before its objects are first asked, and the question must wait until
  // construction is over, since typeid names only the base inside a base constructor.
  if (listensToCollidedBy_ < 0) listensToCollidedBy_ = QuietCollidedByClasses().count(typeid(*this)) == 0 ? 1 : 0;
  return listensToCollidedBy_ != 0;
}

void TorvaScript::SetNode(TorvaSceneNode* node) {
  // Read before node_ and topOfNode_ change, so that only a step from running to frozen is
  // reported to the manager.
  const bool wasFrozen = TimersFrozen();
  node_ = node;
  topOfNode_ = node != nullptr && node->GetScript() == this;
  if (!wasFrozen && TimersFrozen() && timerCount_ > 0) {
    GetManager().WatchFreeze(this);
  }
}

void TorvaScript::SetPaused(bool paused) {
  // Tested before paused_ is set, while TimersFrozen still answers for the old state. A script
  // whose timers already stand still is not reported again.
  if (paused && !paused_ && !TimersFrozen() && timerCount_ > 0) {
    GetManager().WatchFreeze(this);
  }
  paused_ = paused;
}

// The node calls this after updating its top script. When B is pushed over A, A hears first, finds
// itself covered and reports its running timers; then B hears and records that it is on top.
void TorvaScript::OnStackChanged(const TorvaSceneNode* node) {
  // Only the stack of the script's own node decides whether it is on top.
  if (node != node_) {
    return;
  }
  const bool top = node->GetScript() == this;
  if (topOfNode_ && !top && !paused_ && timerCount_ > 0) {
    GetManager().WatchFreeze(this);
  }
  topOfNode_ = top;
}

ScriptManager& TorvaScript::GetManager() { return ScriptManager::Instance(); }

bool TorvaScript::IsTopScript() const { return node_ != nullptr && node_->GetScript() == this; }

// Lets Kill tell a covered script, which the stack still holds, from one that was never pushed.
bool TorvaScript::IsOnStack() const {
  if (node_ == nullptr) {
    return false;
  }
  const auto& stack = node_->GetScriptStack();
  return std::find(stack.begin(), stack.end(), this) != stack.end();
}

void TorvaScript::Kill() {
  // Must come before PopScript below: that method calls Kill on a live top script, so the two
  // would call each other without end. Finding the script dead, it removes it instead.
  alive_ = false;
  if (node_ != nullptr && !IsTopScript()) {
    // A covered script stays on the stack, dead, and is queued when it leaves
    // it. Its timers go now: it can never fire them. One that never made it
    // onto the stack (a refused attach) has nothing left to wait for.
    DisableUpdate();
    CancelAllTimedMessages();
    if (!IsOnStack()) {
      GetManager().QueueDelete(this);
    }
    return;
  }
  if (node_ != nullptr) {
    TorvaSceneNode* node = node_;
    // Removes this dead top script; destroys the node when the stack empties.
    node->PopScript();
    // If the stack emptied, the node has been destroyed, but Destroy only marks and queues it, so
    // it can still be read here. The script now on top may be one that was killed while covered.
    if (TorvaScript* top = node->GetScript()) {
      top->OnScriptAboveRemoved(this);
    }
  }
  // A script that had a node was already queued by PopScript; this call is what queues one without
  // a node.
  GetManager().QueueDelete(this);
  DisableUpdate();
  CancelAllTimedMessages();
}

void TorvaScript::EnableUpdate() {
  if (alive_) {
    ++updateCount_;
  }
}

// Drops all requests at once: after three EnableUpdate calls, a single DisableUpdate brings the
// count to 0.
void TorvaScript::DisableUpdate() { updateCount_ = 0; }

// Does not check whether the script is alive or on top; a message for one that is not is accepted
// here and dropped by the next PumpMessages.
void TorvaScript::AppendMessage(int32_t kind, int32_t intValue, float a, float b, const std::string* name) {
  ScriptManager& manager = GetManager();
  const uint32_t index = manager.AllocateMessage();
  ScriptManager::PooledMessage& pooled = manager.messages_[index];
  // Every field is written, the name included, because a reused entry may still carry the data of
  // an earlier message.
  pooled.message.kind = kind;
  pooled.message.intValue = intValue;
  pooled.message.floatA = a;
  pooled.message.floatB = b;
  if (name != nullptr) {
    pooled.message.name = *name;
  } else {
    pooled.message.name.clear();
  }
  pooled.next = kNoMessage;
  // In an empty queue the entry becomes both head and tail. Otherwise it is linked behind the
  // tail: with 4 then 7 queued, adding entry 2 sets the next of 7 to 2 and the tail to 2.
  if (messageTail_ == kNoMessage) {
    messageHead_ = index;
  } else {
    manager.messages_[messageTail_].next = index;
  }
  messageTail_ = index;
}

void TorvaScript::PostMessage(int32_t kind) { AppendMessage(kind, 0, 0.0f, 0.0f, nullptr); }

void TorvaScript::PostAnimationEvent(const std::string& name, float a, float b, int32_t c) {
  AppendMessage(ScriptMessage::kAnimationEvent, c, a, b, &name);
}

void TorvaScript::PostSoundFinished(const std::string& soundName) {
  AppendMessage(ScriptMessage::kSoundFinished, 0, 0.0f, 0.0f, &soundName);
}

void TorvaScript::PostStreamFinished(const std::string& streamName) {
  AppendMessage(ScriptMessage::kStreamFinished, 0, 0.0f, 0.0f, &streamName);
}

// Unlinks matches in one pass and keeps the order of the rest. With entries 5, 8, 3 and the last
// two matching, 5 is first linked to 3, then to nothing, and the tail moves back to 5. If all
// match, head and tail both end as kNoMessage.
void TorvaScript::RemoveMessagesOfKind(int32_t kind) {
  if (messageHead_ == kNoMessage) {
    return;
  }
  ScriptManager& manager = GetManager();
  uint32_t previous = kNoMessage;
  for (uint32_t index = messageHead_; index != kNoMessage;) {
    // Read before the entry is released, since its link may not be relied on afterwards.
    const uint32_t next = manager.messages_[index].next;
    if (manager.messages_[index].message.kind == kind) {
      if (previous == kNoMessage) {
        messageHead_ = next;
      } else {
        manager.messages_[previous].next = next;
      }
      if (messageTail_ == index) {
        messageTail_ = previous;
      }
      manager.ReleaseMessage(index);
    } else {
      previous = index;
    }
    index = next;
  }
}

// Returns the entries to the pool without running a handler. Called from within a handler it also
// ends the running pump, which looks at messageHead_ again each round.
void TorvaScript::ClearMessages() {
  if (messageHead_ == kNoMessage) {
    return;
  }
  ScriptManager& manager = GetManager();
  for (uint32_t index = messageHead_; index != kNoMessage;) {
    const uint32_t next = manager.messages_[index].next;
    manager.ReleaseMessage(index);
    index = next;
  }
  messageHead_ = kNoMessage;
  messageTail_ = kNoMessage;
}

// Copies the waiting messages in delivery order and leaves the queue as it is.
std::vector<ScriptMessage> TorvaScript::GetMessages() const {
  std::vector<ScriptMessage> out;
  const ScriptManager& manager = GetManager();
  for (uint32_t index = messageHead_; index != kNoMessage; index = manager.messages_[index].next) {
    out.push_back(manager.messages_[index].message);
  }
  return out;
}

void TorvaScript::PumpMessages() {
  // Checked once per pump. A handler that kills or covers the script does not stop the messages
  // still queued, so later handlers must cope with that state.
  if (!alive_ || !IsTopScript()) {
    ClearMessages();
    return;
  }
  // Handlers may post, remove or clear messages, or kill the script (which
  // only queues it), so each message leaves the queue before its handler runs.
  ScriptManager& manager = GetManager();
  // Runs until the queue is empty, including messages that handlers post meanwhile. A handler that
  // posts its own kind again each time would keep this loop from ending.
  while (messageHead_ != kNoMessage) {
    const uint32_t index = messageHead_;
    ScriptManager::PooledMessage& pooled = manager.messages_[index];
    messageHead_ = pooled.next;
    // The tail must not keep naming the entry about to be released, or a handler's next post would
    // be linked behind it and lost from the head.
    if (messageHead_ == kNoMessage) {
      messageTail_ = kNoMessage;
    }
    const int32_t kind = pooled.message.kind;
    // Relies on the numbering of the kinds: those below kAnimationEvent carry no data. A new kind
    // with a name or values must be numbered above it.
    if (kind < ScriptMessage::kAnimationEvent) {
      // No data: the entry can go before the handler posts more.
      manager.ReleaseMessage(index);
      switch (kind) {
        case ScriptMessage::kAnimationFinished:
          OnAnimationFinished();
          break;
        case ScriptMessage::kSecondaryAnimationFinished:
          OnSecondaryAnimationFinished();
          break;
        case ScriptMessage::kAnimationReplaced:
          OnAnimationReplaced();
          break;
        case ScriptMessage::kSecondaryAnimationReplaced:
          OnSecondaryAnimationReplaced();
          break;
        default:
          break;
      }
      continue;
    }
    // Moved out of the pool so that the name passed by reference stays valid even if the handler
    // posts and the entry is reused.
    const ScriptMessage message = std::move(pooled.message);
    manager.ReleaseMessage(index);
    switch (message.kind) {
      case ScriptMessage::kAnimationEvent:
        OnAnimationEvent(message.name, message.floatA, message.floatB, message.intValue);
        break;
      case ScriptMessage::kSoundFinished:
        OnSoundFinished(message.name);
        break;
      case ScriptMessage::kStreamFinished:
        OnStreamFinished(message.name);
        break;
      default:
        break;
    }
  }
}

void TorvaScript::PostTimedMessage(int32_t id, float delay, bool repeat) {
  // A dead script gets no new timers, so the cancelling done by Kill stays final.
  if (alive_) {
    GetManager().PostTimedMessage(this, id, delay, repeat);
  }
}

void TorvaScript::CancelTimedMessage(int32_t id) { GetManager().CancelTimedMessage(this, id); }

void TorvaScript::CancelAllTimedMessages() { GetManager().CancelScriptTimers(this); }

// Writes the default at once and keeps the bare pointer, so the member must stay in place as long
// as the script uses its variables. The stored type decides how the pointer is cast back later and
// must match the member.
void TorvaScript::RegisterIntVariable(const std::string& name, int32_t* member, int32_t defaultValue) {
  *member = defaultValue;
  variables_.push_back({name, ScriptVariable::kInt, member});
}

void TorvaScript::RegisterFloatVariable(const std::string& name, float* member, float defaultValue) {
  *member = defaultValue;
  variables_.push_back({name, ScriptVariable::kFloat, member});
}

void TorvaScript::RegisterBoolVariable(const std::string& name, bool* member, bool defaultValue) {
  *member = defaultValue;
  variables_.push_back({name, ScriptVariable::kBool, member});
}

void TorvaScript::RegisterStringVariable(const std::string& name, std::string* member,
                                         const std::string& defaultValue) {
  *member = defaultValue;
  variables_.push_back({name, ScriptVariable::kString, member});
}

void TorvaScript::RegisterVectorVariable(const std::string& name, Vector3* member, float x, float y, float z) {
  *member = Vector3(x, y, z);
  variables_.push_back({name, ScriptVariable::kVector, member});
}

// The length of 6 given with the character set keeps its final zero character in the search;
// without it the set would end before that character.
bool TorvaScript::CanSaveString(const std::string& text) {
  // The value ends at ';', braces open and close sections, a line break ends
  // the entry, and a comment opener swallows the rest of the line when the
  // saved text is read as a file.
  return text.find_first_of(std::string_view(";{}\n\r\0", 6)) == std::string::npos &&
         text.find("//") == std::string::npos && text.find("/*") == std::string::npos;
}

// Codes only what the reader would otherwise misread. "a//b" becomes "a%2F/b", because the second
// slash no longer opens a comment, and " x " becomes "%20x%20", while blanks inside the text stay.
std::string TorvaScript::EncodeSavedString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    bool coded = false;
    switch (c) {
      case '\0':
      case '\n':
      case '\r':
      case ';':
      case '{':
      case '}':
        coded = true;
        break;
      case '/':
        // "//" and "/*" open comments when the lines are read as a file.
        coded = next == '/' || next == '*';
        break;
      case '%':
        // A percent sign is coded only where it would be read as a code: "50%" stays, but "%25" is
        // written as "%2525".
        coded = CodeAt(text, i + 1) >= 0;
        break;
      case ' ':
      case '\t':
        // The reader trims the value's ends.
        coded = i == 0 || i + 1 == text.size();
        break;
      default:
        break;
    }
    if (!coded) {
      out += c;
      continue;
    }
    // Each character marked above needs an entry in kSavedCodes; one without an entry would vanish
    // from the output.
    for (const SavedCode& entry : kSavedCodes) {
      if (entry.character == c) {
        out += '%';
        out += entry.code;
        break;
      }
    }
  }
  return out;
}

// Goes through the text once and does not look at decoded characters again, so "%2525" gives "%25"
// and not "%". A percent sign without a known code is kept.
std::string TorvaScript::DecodeSavedString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const int decoded = text[i] == '%' ? CodeAt(text, i + 1) : -1;
    if (decoded < 0) {
      out += text[i];
      continue;
    }
    out += static_cast<char>(decoded);
    // Steps over the two digits; the loop's own increment then passes the second one.
    i += 2;
  }
  return out;
}

std::string TorvaScript::GetSavedString(const TextData& section, std::string_view name,
                                        const std::string& defaultValue) {
  const TextDataValue* value = section.FindValue(name, true);
  // Only text found in the section is decoded; the default is returned exactly as given.
  return value != nullptr ? DecodeSavedString(value->GetText()) : defaultValue;
}

// Writes one line per variable in registration order, so a bool named open that is true gives
// "open = 1;" after two tabs.
std::string TorvaScript::SaveVariables() {
  std::string out;
  for (const ScriptVariable& variable : variables_) {
    out += "\t\t";
    out += variable.name;
    out += " = ";
    switch (variable.type) {
      case ScriptVariable::kInt:
        out += std::to_string(*static_cast<const int32_t*>(variable.member));
        break;
      case ScriptVariable::kFloat:
        AppendFixedFloat(out, *static_cast<const float*>(variable.member));
        break;
      case ScriptVariable::kString:
        out += EncodeSavedString(*static_cast<const std::string*>(variable.member));
        break;
      // The single spaces are the separator that LoadVariables splits on, so both must change
      // together.
      case ScriptVariable::kVector: {
        const Vector3& v = *static_cast<const Vector3*>(variable.member);
        AppendFixedFloat(out, v.x);
        out += ' ';
        AppendFixedFloat(out, v.y);
        out += ' ';
        AppendFixedFloat(out, v.z);
        break;
      }
      case ScriptVariable::kBool:
        out += *static_cast<const bool*>(variable.member) ? '1' : '0';
        break;
      default:
        break;
    }
    out += ";\n";
  }
  return out;
}

// Passes each member's current value as the fallback, so it must run after the variables are
// registered; before that the list is empty and nothing is loaded.
void TorvaScript::LoadVariables(const TextData& section) {
  for (const ScriptVariable& variable : variables_) {
    switch (variable.type) {
      case ScriptVariable::kInt: {
        auto* member = static_cast<int32_t*>(variable.member);
        *member = section.GetInt(variable.name, *member);
        break;
      }
      case ScriptVariable::kFloat: {
        auto* member = static_cast<float*>(variable.member);
        *member = static_cast<float>(section.GetFloat(variable.name, *member));
        break;
      }
      case ScriptVariable::kString: {
        auto* member = static_cast<std::string*>(variable.member);
        *member = GetSavedString(section, variable.name, *member);
        break;
      }
      case ScriptVariable::kVector: {
        const std::string text = section.GetString(variable.name, "");
        if (!text.empty()) {
          auto* member = static_cast<Vector3*>(variable.member);
          // Starts from the current components, so one that the scan leaves unwritten keeps its
          // value.
          float values[3] = {member->x, member->y, member->z};
          TextDataParse::ScanFloats(text, ' ', values, 3);
          *member = Vector3(values[0], values[1], values[2]);
        }
        break;
      }
      case ScriptVariable::kBool: {
        auto* member = static_cast<bool*>(variable.member);
        *member = section.GetBool(variable.name, *member);
        break;
      }
      default:
        break;
    }
  }
}

// Takes direction as a unit vector; the length is not corrected, and a longer one would widen the
// accepted angle.
bool TorvaScript::IsFacingPoint(const Vector3& point, const Vector3& direction, float maxDistance) const {
  if (node_ == nullptr) {
    return false;
  }
  Vector3 forward;
  node_->GetWorldForward(forward);
  const Vector3 offset = point - node_->GetWorldPosition();
  // The point must lie ahead, and direction must run against the node's facing, within about 41
  // degrees of straight opposite. Facing (0, 0, 1) with the point 3 units ahead and direction (0,
  // 0, -1), the products are 3 and -1, so a maxDistance of 3 passes. A point at the node's own
  // position gives 0 and fails.
  return forward.Dot(offset) > 0.0f && forward.Dot(direction) <= -0.75f &&
         std::sqrt(offset.LengthSquared()) <= maxDistance;
}
