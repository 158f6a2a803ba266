#pragma once

// The base of every script: the behaviour attached to a scene node's script
// stack. Only the stack's top script is active; it gets the queued
// notifications, the per-frame update and its timed messages. Scripts end
// through Kill and are deleted by the script manager's FlushDeletes, never
// directly, so a handler may kill its own script safely.

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "scene/MessageArgument.h"

class TorvaSceneNode;
class TextData;
class TorvaScript;
class ScriptManager;
class SoundNode;
struct CollisionHit;
struct Vector3;

// A queued notification. Kinds 0 to 3 carry no data.
struct ScriptMessage {
  enum Kind : int32_t {
    kAnimationFinished = 0,
    kSecondaryAnimationFinished = 1,
    kAnimationReplaced = 2,
    kSecondaryAnimationReplaced = 3,
    kAnimationEvent = 4,  // name, a, b, c
    kSoundFinished = 5,   // name
    kStreamFinished = 6,  // name
  };

  int32_t kind = 0;
  int32_t intValue = 0;
  float floatA = 0.0f;
  float floatB = 0.0f;
  std::string name;
};

// A member that SaveVariables writes and LoadVariables reads. The script owns
// the table, not the members.
struct ScriptVariable {
  enum Type : int32_t { kInt = 0, kFloat = 1, kString = 2, kVector = 3, kBool = 4 };

  std::string name;
  int32_t type = kInt;
  void* member = nullptr;  // int32_t, float, std::string, Vector3 or bool
};

// A message as it is delivered. Timed messages carry their id as the number, no sender
// and no argument.
struct DeliveredMessage {
  const TorvaScript* sender = nullptr;
  const TorvaScript* receiver = nullptr;
  int32_t number = 0;
  MessageArgument argument;
  bool timed = false;
};

// Hears every delivered message before its receiver; tests install one, the game none.
using MessageObserver = void (*)(void* context, const DeliveredMessage& message);

class TorvaScript {
 public:
  explicit TorvaScript(TorvaSceneNode* node);
  virtual ~TorvaScript();
  TorvaScript(const TorvaScript&) = delete;
  TorvaScript& operator=(const TorvaScript&) = delete;

  virtual bool IsActivatable();
  virtual void Activate();
  virtual void Deactivate();
  virtual void Update();
  virtual void OnTimer(int32_t id);
  virtual void OnAnimationFinished();
  virtual void OnSecondaryAnimationFinished();
  virtual void OnAnimationReplaced();
  virtual void OnSecondaryAnimationReplaced();
  virtual void OnAnimationEvent(const std::string& name, float a, float b, int32_t c);
  // Called at once when an animation's sound event starts a sound on the node.
  virtual void OnAnimationSound(const std::string& soundName, float duration, SoundNode* soundNode);
  // Asked before a script of `className` is pushed on top of this one.
  virtual bool AcceptScript(const std::string& className);
  // The script above this one was killed and this one is on top again.
  virtual void OnScriptAboveRemoved(TorvaScript* removed);
  // A three-word message; the sender may be null.
  virtual void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument);
  // HandleMessage as the managers and broadcasts send it, so an observer hears it. A
  // killed script takes no further messages.
  static void Deliver(TorvaScript& receiver, TorvaScript* sender, int32_t number, MessageArgument argument) {
    if (!receiver.alive_) return;
    if (messageObserver_ != nullptr) [[unlikely]] {
      messageObserver_(messageObserverContext_, {sender, &receiver, number, argument, false});
    }
    receiver.HandleMessage(sender, number, argument);
  }
  // OnTimer as the script manager fires it.
  static void DeliverTimer(TorvaScript& receiver, int32_t id) {
    if (messageObserver_ != nullptr) [[unlikely]] {
      messageObserver_(messageObserverContext_, {nullptr, &receiver, id, MessageArgument(), true});
    }
    receiver.OnTimer(id);
  }
  // Main thread; null removes it.
  static void SetMessageObserver(MessageObserver observer, void* context) {
    messageObserver_ = observer;
    messageObserverContext_ = context;
  }
  virtual void OnEnter(TorvaSceneNode* node);
  virtual void OnExit(TorvaSceneNode* node);
  virtual void OnSoundFinished(const std::string& soundName);
  virtual void OnStreamFinished(const std::string& streamName);
  // The hit is only borrowed for the call; keep a handle to it to hold it longer.
  virtual void OnCollision(int32_t flag, TorvaSceneNode* other, CollisionHit* hit);
  virtual void OnCollidedBy(int32_t flag, TorvaSceneNode* mover, CollisionHit* hit);
  // False when the script's class keeps this base class's OnCollidedBy, which does
  // nothing: a collision query need not stop trusting what it has read of the scene
  // to tell it of a contact. True for a class nobody has noted.
  bool ListensToCollidedBy() const;
  // Notes a class whose objects keep the base OnCollidedBy (script registration does).
  static void NoteKeepsBaseCollidedBy(const std::type_info& type);
  // Missing values keep the member's current value, and so does a string that
  // CanSaveString refuses.
  virtual void LoadVariables(const TextData& section);
  // One "\t\tname = value;\n" line per variable, in registration order. A
  // string that CanSaveString refuses is left out, so it keeps its current
  // value when loaded rather than corrupting the lines after it.
  virtual std::string SaveVariables();
  virtual void SetNode(TorvaSceneNode* node);
  virtual void Kill();

  TorvaSceneNode* GetNode() const { return node_; }
  bool IsAlive() const { return alive_; }
  bool IsPaused() const { return paused_; }
  void SetPaused(bool paused);
  static ScriptManager& GetManager();

  // Lower-cased registered name; empty for a plain script.
  const std::string& GetClassName() const { return className_; }
  void SetClassName(std::string name) { className_ = std::move(name); }
  TorvaScript* GetScriptBelow() const { return scriptBelow_; }
  void SetScriptBelow(TorvaScript* script) { scriptBelow_ = script; }
  // Points at this script until it is deleted, then at null: what a ScriptRef
  // holds. Made on the first request.
  const std::shared_ptr<TorvaScript*>& GetLifeCell();

  int32_t GetUpdateCount() const { return updateCount_; }
  void EnableUpdate();
  void DisableUpdate();

  // Queued notifications; nothing is delivered until PumpMessages.
  void PostMessage(int32_t kind);
  void PostAnimationEvent(const std::string& name, float a, float b, int32_t c);
  void PostSoundFinished(const std::string& soundName);
  void PostStreamFinished(const std::string& streamName);
  void RemoveMessagesOfKind(int32_t kind);
  void ClearMessages();
  bool HasMessages() const { return messageHead_ != kNoMessage; }
  // A copy of the queue, oldest first.
  std::vector<ScriptMessage> GetMessages() const;
  void PumpMessages();

  // Timed messages on the game clock; a dead script's request is ignored.
  void PostTimedMessage(int32_t id, float delay, bool repeat);
  void CancelTimedMessage(int32_t id);
  void CancelAllTimedMessages();

  // Each stores the default in the member, then appends the member to the
  // table. A name registered twice is written and read twice.
  void RegisterIntVariable(const std::string& name, int32_t* member, int32_t defaultValue);
  void RegisterFloatVariable(const std::string& name, float* member, float defaultValue);
  void RegisterBoolVariable(const std::string& name, bool* member, bool defaultValue);
  void RegisterStringVariable(const std::string& name, std::string* member, const std::string& defaultValue);
  void RegisterVectorVariable(const std::string& name, Vector3* member, float x, float y, float z);
  const std::vector<ScriptVariable>& GetVariables() const { return variables_; }

  // Whether the point is in front of the node, within `maxDistance` of it,
  // and `direction` (not normalised) points back towards the node.
  bool IsFacingPoint(const Vector3& point, const Vector3& direction, float maxDistance) const;

  // Whether a saved string value can stand between " = " and ";" without
  // changing how the saved lines read back.
  static bool CanSaveString(const std::string& text);

 private:
  friend class ScriptManager;
  friend class TorvaSceneNode;
  static constexpr uint32_t kNoMessage = UINT32_MAX;
  static inline MessageObserver messageObserver_ = nullptr;
  static inline void* messageObserverContext_ = nullptr;
  static constexpr uint32_t kNoTimer = UINT32_MAX;

  bool IsTopScript() const;
  bool IsOnStack() const;
  // The stack of `node` changed with this script on or near its top.
  void OnStackChanged(const TorvaSceneNode* node);
  // Whether its timers wait: paused, or covered on its node.
  bool TimersFrozen() const { return paused_ || (node_ != nullptr && !topOfNode_); }
  void AppendMessage(int32_t kind, int32_t intValue, float a, float b, const std::string* name);

  // What the scene update reads every frame comes first, to share cache lines.
  TorvaSceneNode* node_ = nullptr;
  int32_t updateCount_ = 0;
  bool alive_ = true;
  bool paused_ = false;
  // node_->GetScript() == this, kept by the stack changes, so that the timers'
  // freeze test needs only the script.
  bool topOfNode_ = false;
  // Bookkeeping of the script manager.
  bool queuedForDelete_ = false;
  int32_t watchIndex_ = -1;  // in the manager's freeze watch
  // The queue lives in the script manager's message pool, linked oldest first.
  uint32_t messageHead_ = kNoMessage;
  uint32_t messageTail_ = kNoMessage;
  // This script's timer entries, linked through the manager's timer pool.
  uint32_t firstTimer_ = kNoTimer;
  int32_t timerCount_ = 0;
  TorvaScript* scriptBelow_ = nullptr;
  std::string className_;
  std::vector<ScriptVariable> variables_;
  std::shared_ptr<TorvaScript*> lifeCell_;
  // ListensToCollidedBy's answer once worked out: -1 not yet, else 0 or 1.
  mutable int8_t listensToCollidedBy_ = -1;
};
