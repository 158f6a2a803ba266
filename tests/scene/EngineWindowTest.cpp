/*
 * Pushes events into a headless window, pumps the engine and compares what the listeners received
 * with an exact list. Within a pump the engine takes the window's events in turn, updates the
 * input manager or tells the renderer, and queues deferred events, which it dispatches to the
 * listeners in DeferredLog. Pump returns just the entries of its own call, so a test must push
 * first and pump second. The last test has no window and fills the queue from several threads
 * instead.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "platform/HeadlessWindow.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowEvent.h"
#include "scene/InputManager.h"

namespace {

using platform::HeadlessWindow;

// Every deferred event that reaches a listener, as text, in arrival order.
struct DeferredLog {
  std::vector<std::string> entries;
  // Optional hook, run after the entry is recorded, through which a test can queue more events in
  // the middle of a dispatch.
  std::function<void(Torva::DeferredKeyboardEvent*)> onKey;

  void OnKey(Torva::DeferredKeyboardEvent* event) {
    // Key, then action: 1 for a press or a character, 2 for a release, so Shift going down reads
    // "(16,1)".
    entries.push_back("(" + std::to_string(event->key) + "," + std::to_string(event->action) + ")");
    if (onKey) onKey(event);
  }
  void OnMouse(Torva::DeferredMouseEvent*) { entries.push_back("mouse"); }
  void OnWindowMessage(Torva::DeferredWmMsgProcEvent*) { entries.push_back("message"); }
  void OnDisplayChanged(DeferredDisplayChangedEvent*) { entries.push_back("display"); }
};

class EngineWindow : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    engine = &Start();
    engine->SetWindow(&window);
    engine->GetKeyboardEvent().Add(KeyboardEvent::DelegateType(&events, &DeferredLog::OnKey));
    engine->GetMouseEvent().Add(MouseEvent::DelegateType(&events, &DeferredLog::OnMouse));
    engine->GetWmMsgProcEvent().Add(WmMsgProcEvent::DelegateType(&events, &DeferredLog::OnWindowMessage));
    // This listener is registered with a free function, not on the engine, so TearDown has to take
    // it off by hand while events still exists.
    AddDisplayChangedListener(DisplayChangedDelegate(&events, &DeferredLog::OnDisplayChanged), false);
  }

  void TearDown() override {
    // An equal delegate, made from the same object and method, is enough to find the one added in
    // SetUp.
    RemoveDisplayChangedListener(DisplayChangedDelegate(&events, &DeferredLog::OnDisplayChanged));
    EngineFixture::TearDown();
  }

  std::vector<std::string> Pump() {
    events.entries.clear();
    engine->PumpMessages();
    return events.entries;
  }

  HeadlessWindow window;
  DeferredLog events;
  TorvaEngine* engine = nullptr;
};

// Five window events give four deferred ones: the press of A itself queues nothing, since the text
// "A" supplies (65,1), while the release comes from the key.
TEST_F(EngineWindow, CapitalAWithShiftQueuesShiftTheCharacterAndBothReleases) {
  window.PushKey(platform::VK_SHIFT, true);
  window.PushKey(platform::VK_A, true);
  window.PushText("A");
  window.PushKey(platform::VK_A, false);
  window.PushKey(platform::VK_SHIFT, false);
  EXPECT_EQ(Pump(), (std::vector<std::string>{"(16,1)", "(65,1)", "(65,2)", "(16,2)"}));

  // The input manager saw the keys themselves, by virtual-key code.
  const InputManager& input = *engine->GetInputManager();
  EXPECT_TRUE(input.keyReleased[platform::VK_A]);
  EXPECT_TRUE(input.keyReleased[platform::VK_SHIFT]);
  EXPECT_FALSE(input.keyHeld[platform::VK_A]);
}

// Enter, Backspace and Space are queued from the key press, so the text that follows with the same
// code, 13, 8 or 32, must not queue a second one.
TEST_F(EngineWindow, ControlKeysComeOnTheirPressAndNotAgainAsCharacters) {
  window.PushKey(platform::VK_RETURN, true);
  window.PushText("\r");
  window.PushKey(platform::VK_RETURN, false);
  window.PushKey(platform::VK_BACK, true);
  window.PushText("\b");
  window.PushKey(platform::VK_BACK, false);
  window.PushKey(platform::VK_SPACE, true);
  window.PushText(" ");
  window.PushKey(platform::VK_SPACE, false);
  EXPECT_EQ(Pump(), (std::vector<std::string>{"(13,1)", "(13,2)", "(8,1)", "(8,2)", "(32,1)", "(32,2)"}));

  // A character beyond one byte keeps its UTF-16 value.
  window.PushText("\xC3\xA9");  // é
  // The two UTF-8 bytes become one unit, 0xC3 0xA9 to 0xE9, which is 233. No key was released, so
  // no action 2 follows.
  EXPECT_EQ(Pump(), (std::vector<std::string>{"(233,1)"}));
}

TEST_F(EngineWindow, DeferredEventsOfEveryKindAreDispatchedInArrivalOrder) {
  services.lastRenderer->queueDisplayChange = true;
  window.PushKey(platform::VK_ESCAPE, true);
  window.PushSize(800, 600);  // the renderer queues a display change
  window.PushKey(platform::VK_ESCAPE, false);
  engine->QueueDeferredEvent(std::make_unique<Torva::DeferredMouseEvent>());
  engine->QueueDeferredEvent(std::make_unique<Torva::DeferredWmMsgProcEvent>());

  // An event of another kind goes to nobody and is still deleted.
  struct Stray : Torva::DeferredEvent {
    explicit Stray(bool* deleted) : DeferredEvent(99), deleted(deleted) {}
    ~Stray() override { *deleted = true; }
    bool* deleted;
  };
  // Lives outside the event, so it can still be read after the event has been deleted.
  bool strayDeleted = false;
  engine->QueueDeferredEvent(std::make_unique<Stray>(&strayDeleted));

  // Queued directly before the pump, so they come before the window's events.
  EXPECT_EQ(Pump(), (std::vector<std::string>{"mouse", "message", "(27,1)", "display", "(27,2)"}));
  EXPECT_TRUE(strayDeleted);
  EXPECT_EQ(engine->GetDeferredEventCount(), 0u);
}

TEST_F(EngineWindow, EventsQueuedDuringDispatchArriveAtTheNextPump) {
  // Tab's press and its release both queue 109; Escape finds the count at 2 and adds nothing. The
  // test for keys below 100 keeps a follow-up from queueing another in turn.
  int queued = 0;
  events.onKey = [&](Torva::DeferredKeyboardEvent* event) {
    // Each of the first two events makes a follow-up.
    if (event->key < 100 && queued < 2) {
      ++queued;
      engine->QueueDeferredEvent(std::make_unique<Torva::DeferredKeyboardEvent>(event->key + 100, 1));
    }
  };
  window.PushKey(platform::VK_TAB, true);
  window.PushKey(platform::VK_TAB, false);
  window.PushKey(platform::VK_ESCAPE, true);
  EXPECT_EQ(Pump(), (std::vector<std::string>{"(9,1)", "(9,2)", "(27,1)"}));
  EXPECT_EQ(engine->GetDeferredEventCount(), 2u);
  EXPECT_EQ(Pump(), (std::vector<std::string>{"(109,1)", "(109,1)"}));
  EXPECT_EQ(Pump(), (std::vector<std::string>{}));
}

// A quit sets the flag but doesn't end the pump: the events behind it are still taken from the
// window and dispatched.
TEST_F(EngineWindow, QuitInTheMiddleOfABurstStillDispatchesTheRest) {
  window.PushKey(platform::VK_TAB, true);
  window.PushQuit();
  window.PushKey(platform::VK_TAB, false);
  window.PushKey(platform::VK_ESCAPE, true);
  EXPECT_EQ(Pump(), (std::vector<std::string>{"(9,1)", "(9,2)", "(27,1)"}));
  EXPECT_TRUE(TorvaEngine::IsQuitRequested());
  EXPECT_EQ(window.GetPendingEventCount(), 0u);
}

TEST_F(EngineWindow, ClosingTheWindowQuitsWithinTheSamePump) {
  window.PushClose();
  window.PushKey(platform::VK_ESCAPE, true);
  EXPECT_EQ(Pump(), (std::vector<std::string>{"(27,1)"}));
  EXPECT_TRUE(TorvaEngine::IsQuitRequested());
}

TEST_F(EngineWindow, LosingFocusMinimisesOnlyInFullScreen) {
  Pump();  // the new window's focus
  EXPECT_TRUE(engine->HasFocus());

  window.PushFocus(false);
  Pump();
  EXPECT_FALSE(engine->HasFocus());
  EXPECT_EQ(window.GetMinimiseCount(), 0);
  EXPECT_FALSE(window.IsMinimised());

  window.PushFocus(true);
  Pump();
  EXPECT_TRUE(engine->HasFocus());
  window.SetStyle(platform::WindowStyle::FullScreen);
  window.PushFocus(false);
  Pump();
  EXPECT_FALSE(engine->HasFocus());
  EXPECT_EQ(window.GetMinimiseCount(), 1);
  EXPECT_TRUE(window.IsMinimised());
}

TEST_F(EngineWindow, MoveAndSizeReachTheRendererAndMouseMessagesTheInputManager) {
  services.lastRenderer->recordMessages = true;
  window.PushMove(10, 20);
  window.PushSize(640, 480);
  window.PushMouseMove(5, 7);
  window.PushMouseButton(1, true);
  window.PushMouseWheel(-2);
  window.PushMouseLeave();
  log.clear();
  ReadSchedulerProbe probe(*engine, data.Path(), &log);
  Pump();
  // The pump runs sound and read scheduler before it handles the window. Messages 3 and 5 are
  // WM_MOVE and WM_SIZE; the mouse messages add no line.
  EXPECT_EQ(log, (EngineLog{"sound update", "read scheduler update", "renderer message 3", "renderer message 5"}));
  const InputManager& input = *engine->GetInputManager();
  EXPECT_EQ(input.cursorX, 5.0f);
  EXPECT_EQ(input.cursorY, 7.0f);
  EXPECT_TRUE(input.mouseHeld[1]);
  EXPECT_TRUE(input.keyHeld[InputManager::kMouseRightKey]);
  EXPECT_EQ(input.wheel, -240.0f);
  // Mouse messages make no deferred events.
  EXPECT_TRUE(events.entries.empty());
}

TEST(EngineQueueThreaded, EventsQueuedFromOtherThreadsAreAllDispatchedOnce) {
  EngineServices::Install(nullptr);
  TorvaEngine* engine = TorvaEngine::Create("", false);
  struct Counter {
    std::vector<int> seen;
    // No lock is needed: dispatch happens inside PumpMessages, which the test calls on its own
    // thread.
    void OnKey(Torva::DeferredKeyboardEvent* event) { seen.push_back(event->key); }
  } counter;
  engine->GetKeyboardEvent().Add(KeyboardEvent::DelegateType(&counter, &Counter::OnKey));

  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // The key encodes thread and index: thread 2's item 7 is 2 * 500 + 7 = 1007, and 1007 /
        // 500 and 1007 % 500 give both back.
        engine->QueueDeferredEvent(std::make_unique<Torva::DeferredKeyboardEvent>(t * kEach + i, 1));
      }
      // Release pairs with the acquire load in the pump loop, so once that reads 0 the events
      // queued by the threads are visible.
      running.fetch_sub(1, std::memory_order_release);
    });
  }
  while (running.load(std::memory_order_acquire) > 0) engine->PumpMessages();
  for (std::thread& thread : threads) thread.join();
  // Picks up events queued after the loop's last pump but before its counter reached 0.
  engine->PumpMessages();
  TorvaEngine::Destroy();

  // Each exactly once, and each thread's in the order it queued them.
  ASSERT_EQ(counter.seen.size(), size_t(kThreads * kEach));
  // The index expected next from each thread; together with the size check this shows that none is
  // lost, doubled or out of order.
  std::vector<int> next(kThreads, 0);
  for (int key : counter.seen) {
    const int thread = key / kEach;
    ASSERT_EQ(key % kEach, next[thread]) << key;
    ++next[thread];
  }
}

}  // namespace
