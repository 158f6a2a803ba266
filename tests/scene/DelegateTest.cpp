/*
 * Checks binding and comparison of single delegates, the order in which an event calls its list,
 * and what happens when a listener changes that list during a call. Listeners append a tag to a
 * log, so each expected vector shows who was called, in what order and how often. EventFixture
 * supplies three listeners and one event, and Mutator supplies the listeners that remove, add or
 * clear from inside Invoke. The last test applies the same ordering rules to the display-changed
 * list, which is reached through free functions and outlives the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/DeferredEvent.h"
#include "scene/TorvaDelegate.h"

namespace {

using TorvaDelegate::Delegate1;
using TorvaDelegate::Event1;

// Appends its tag to a shared log on every call.
struct Listener {
  std::vector<std::string>* log = nullptr;
  std::string tag;

  void OnEvent(int* value) { log->push_back(tag + ":" + std::to_string(*value)); }
  // Has the same signature as OnEvent, so two delegates on one object can differ in nothing but
  // the member they call.
  void OnOther(int* value) { log->push_back(tag + "/other:" + std::to_string(*value)); }
};

TEST(Delegate, InvokeCallsTheBoundMemberOnTheBoundObject) {
  std::vector<std::string> log;
  Listener a{&log, "a"};
  const Delegate1<int*> delegate(&a, &Listener::OnEvent);
  int value = 7;
  delegate.Invoke(&value);
  EXPECT_EQ(log, (std::vector<std::string>{"a:7"}));
  // The flags were not passed to the constructor, so this is their default.
  EXPECT_EQ(delegate.GetFlags(), 1u);

  // An unbound delegate does nothing.
  Delegate1<int*>().Invoke(&value);
  EXPECT_EQ(log.size(), 1u);
}

TEST(Delegate, EqualityComparesObjectMemberAndFlags) {
  Listener a;
  Listener b;
  const Delegate1<int*> base(&a, &Listener::OnEvent);
  EXPECT_EQ(base, Delegate1<int*>(&a, &Listener::OnEvent));
  EXPECT_FALSE(base == Delegate1<int*>(&b, &Listener::OnEvent));
  EXPECT_FALSE(base == Delegate1<int*>(&a, &Listener::OnOther));
  // Same object and member, but flags of 2 against the default 1, which is enough to make them
  // unequal.
  EXPECT_FALSE(base == Delegate1<int*>(&a, &Listener::OnEvent, 2));
  EXPECT_FALSE(base == Delegate1<int*>());
  EXPECT_EQ(Delegate1<int*>(), Delegate1<int*>());
}

struct EventFixture : ::testing::Test {
  std::vector<std::string> log;
  Listener a{&log, "a"};
  Listener b{&log, "b"};
  Listener c{&log, "c"};
  Event1<int*> event;
  int value = 1;

  // Clears the log first, so the result covers this one round. value stays 1, hence the ":1" after
  // each listener's tag.
  std::vector<std::string> Fire() {
    log.clear();
    event.Invoke(&value);
    return log;
  }
};

TEST_F(EventFixture, AddedTwiceIsCalledTwiceAndOneRemoveTakesBoth) {
  event.Add(Delegate1<int*>(&a, &Listener::OnEvent));
  event.Add(Delegate1<int*>(&b, &Listener::OnEvent));
  event.Add(Delegate1<int*>(&a, &Listener::OnEvent));
  EXPECT_EQ(Fire(), (std::vector<std::string>{"a:1", "b:1", "a:1"}));

  event.Remove(Delegate1<int*>(&a, &Listener::OnEvent));
  // Three entries were listed and both for a are gone. Remove takes out every equal entry, not
  // just the first.
  EXPECT_EQ(event.GetCount(), 1u);
  EXPECT_EQ(Fire(), (std::vector<std::string>{"b:1"}));

  // Removing what is not listed changes nothing.
  event.Remove(Delegate1<int*>(&a, &Listener::OnOther));
  EXPECT_EQ(Fire(), (std::vector<std::string>{"b:1"}));
}

TEST_F(EventFixture, AtFrontGoesBeforeThoseAddedEarlier) {
  event.Add(Delegate1<int*>(&a, &Listener::OnEvent), false);
  event.Add(Delegate1<int*>(&b, &Listener::OnEvent), false);
  event.Add(Delegate1<int*>(&c, &Listener::OnEvent), true);
  EXPECT_EQ(Fire(), (std::vector<std::string>{"c:1", "a:1", "b:1"}));
}

TEST_F(EventFixture, RemovalKeepsTheOrderOfTheRest) {
  for (Listener* listener : {&a, &b, &c}) event.Add(Delegate1<int*>(listener, &Listener::OnEvent));
  event.Remove(Delegate1<int*>(&b, &Listener::OnEvent));
  EXPECT_EQ(Fire(), (std::vector<std::string>{"a:1", "c:1"}));
}

// Listeners that change the event they are called from.
struct Mutator {
  Event1<int*>* event = nullptr;
  std::vector<std::string>* log = nullptr;
  std::string tag;
  // Compared by value when removing, so it need not be the same delegate object that was added.
  Delegate1<int*> target;       // what OnRemove takes out
  std::vector<Listener>* grow = nullptr;  // what OnAdd adds, many times over

  void OnRemoveSelf(int*) {
    log->push_back(tag);
    // A newly built delegate works here because equality looks at object, member and flags.
    event->Remove(Delegate1<int*>(this, &Mutator::OnRemoveSelf));
  }
  void OnRemove(int*) {
    log->push_back(tag);
    event->Remove(target);
  }
  void OnAdd(int*) {
    log->push_back(tag);
    // Enough additions to move the list's storage.
    for (Listener& listener : *grow) event->Add(Delegate1<int*>(&listener, &Listener::OnEvent));
  }
  // Empties the list while Invoke is still walking it.
  void OnClear(int*) {
    log->push_back(tag);
    event->Clear();
  }
};

TEST_F(EventFixture, ADelegateRemovingItselfDuringInvokeIsSafe) {
  Mutator self{&event, &log, "self", {}, nullptr};
  event.Add(Delegate1<int*>(&a, &Listener::OnEvent));
  event.Add(Delegate1<int*>(&self, &Mutator::OnRemoveSelf));
  event.Add(Delegate1<int*>(&b, &Listener::OnEvent));
  // b comes right after the removed entry and must not be skipped when the list closes up.
  EXPECT_EQ(Fire(), (std::vector<std::string>{"a:1", "self", "b:1"}));
  EXPECT_EQ(Fire(), (std::vector<std::string>{"a:1", "b:1"}));
}

TEST_F(EventFixture, ADelegateRemovedByAnEarlierOneIsNotCalled) {
  Mutator remover{&event, &log, "remover", Delegate1<int*>(&b, &Listener::OnEvent), nullptr};
  event.Add(Delegate1<int*>(&remover, &Mutator::OnRemove));
  event.Add(Delegate1<int*>(&b, &Listener::OnEvent));
  event.Add(Delegate1<int*>(&c, &Listener::OnEvent));
  // b was listed when Invoke began but is gone before its turn, while c behind it is still
  // reached.
  EXPECT_EQ(Fire(), (std::vector<std::string>{"remover", "c:1"}));

  Mutator clearer{&event, &log, "clearer", {}, nullptr};
  // Placed in front so that remover and c are still waiting when the list is cleared; neither may
  // be called.
  event.Add(Delegate1<int*>(&clearer, &Mutator::OnClear), true);
  EXPECT_EQ(Fire(), (std::vector<std::string>{"clearer"}));
  EXPECT_EQ(event.GetCount(), 0u);
}

TEST_F(EventFixture, DelegatesAddedDuringInvokeWaitForTheNextOne) {
  // Filled to its final size before the event takes the addresses of its elements, since a later
  // resize could move them.
  std::vector<Listener> added(40, Listener{&log, "new"});
  Mutator adder{&event, &log, "adder", {}, &added};
  event.Add(Delegate1<int*>(&adder, &Mutator::OnAdd));
  event.Add(Delegate1<int*>(&a, &Listener::OnEvent));
  EXPECT_EQ(Fire(), (std::vector<std::string>{"adder", "a:1"}));
  EXPECT_EQ(event.GetCount(), 2u + added.size());

  // Left in place, it would add another 40 during the next round. Without it, a and the 40 new
  // listeners make 41 calls.
  event.Remove(Delegate1<int*>(&adder, &Mutator::OnAdd));
  EXPECT_EQ(Fire().size(), 1u + added.size());
}

struct DisplayListener {
  std::vector<std::string>* log = nullptr;
  std::string tag;
  // A bare tag in the log means the event arrived non-null with kind 13. Anything else adds "?"
  // and fails the comparison.
  void OnDisplayChanged(DeferredDisplayChangedEvent* event) {
    log->push_back(tag + (event != nullptr && event->kind == 13 ? "" : "?"));
  }
};

TEST(DisplayChangedListeners, AddRemoveAndDispatchInListOrder) {
  std::vector<std::string> log;
  DisplayListener first{&log, "first"};
  DisplayListener front{&log, "front"};
  // The list is shared by the whole process and may already have entries, so the test compares
  // against this count rather than zero.
  const size_t before = GetDisplayChangedListenerCount();
  AddDisplayChangedListener(DisplayChangedDelegate(&first, &DisplayListener::OnDisplayChanged), false);
  AddDisplayChangedListener(DisplayChangedDelegate(&front, &DisplayListener::OnDisplayChanged), true);
  DeferredDisplayChangedEvent event;
  DispatchDisplayChanged(&event);
  EXPECT_EQ(log, (std::vector<std::string>{"front", "first"}));

  // Both delegates point at objects on this stack frame, so they must be off the shared list
  // before the test returns.
  RemoveDisplayChangedListener(DisplayChangedDelegate(&first, &DisplayListener::OnDisplayChanged));
  RemoveDisplayChangedListener(DisplayChangedDelegate(&front, &DisplayListener::OnDisplayChanged));
  EXPECT_EQ(GetDisplayChangedListenerCount(), before);
}

}  // namespace
