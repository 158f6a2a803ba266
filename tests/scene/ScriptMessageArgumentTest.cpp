// The pointer-sized message argument: numbers and pointers travel whole, and
// queries answer through out-parameters before HandleMessage returns.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "scene/MessageArgument.h"
#include "scene/TorvaScript.h"

namespace {

TEST(ScriptMessageArgument, CarriesWholeNumbersAndPointers) {
  EXPECT_EQ(MessageArgument().AsInt(), 0);
  EXPECT_TRUE(MessageArgument(nullptr).IsNull());
  EXPECT_EQ(MessageArgument(-5).AsInt(), -5);
  EXPECT_EQ(MessageArgument(-5).AsInt32(), -5);
  EXPECT_EQ(MessageArgument(INTPTR_MAX).AsInt(), INTPTR_MAX);
  EXPECT_EQ(MessageArgument(INTPTR_MIN).AsInt(), INTPTR_MIN);

  std::string text = "boat";
  const MessageArgument pointer(&text);
  EXPECT_EQ(pointer.As<std::string>(), &text);
  const char* name = "gate07";
  EXPECT_EQ(MessageArgument(name).AsString(), name);
  EXPECT_EQ(MessageArgument(name), MessageArgument(name));
}

TEST(ScriptMessageArgument, TellsAPlaceToWriteFromAPlainNumber) {
  int32_t state = 0;
  // Aligned to 8 so that bytes + 1 is certain to be misaligned for an int32_t. The same address is
  // accepted for char further down, because char has no alignment to break.
  alignas(8) unsigned char bytes[8] = {};
  const struct {
    MessageArgument argument;
    bool pointsToInt;
  } cases[] = {
      {MessageArgument(&state), true},
      {MessageArgument(), false},
      {MessageArgument(4), false},
      {MessageArgument(-1), false},
      {MessageArgument(0xFFFF), false},
      {MessageArgument(bytes + 1), false},
      {MessageArgument(std::intptr_t{1} << 50), false},
  };
  // The test goes by the value alone: null, small numbers, -1, a misaligned address and one as
  // high as 2^50 are all refused. The last case needs a 64-bit intptr_t for its shift.
  for (const auto& c : cases) {
    EXPECT_EQ(c.argument.PointsTo<int32_t>(), c.pointsToInt) << c.argument.AsInt();
  }
  EXPECT_TRUE(MessageArgument(bytes + 1).PointsTo<char>());
}

// A script that answers queries the way game scripts do.
class Answering : public TorvaScript {
 public:
  Answering() : TorvaScript(nullptr) {}
  void HandleMessage(TorvaScript* sender, int32_t number, MessageArgument argument) override {
    lastSender = sender;
    switch (number) {
      case 21:
        // The write goes through the sender's own variable, so the answer is there as soon as the
        // call returns.
        argument.WriteBool(true);
        break;
      case 22:
        argument.WriteInt(number + 100);
        break;
      case 23:
        // The same place is used for input and output: 1.25 is read, doubled and written back as
        // 2.5. With no place given, the read falls back to 0.
        argument.WriteFloat(argument.Read<float>(0.0f) * 2.0f);
        break;
      default:
        lastNumber = argument.AsInt();
        break;
    }
  }
  TorvaScript* lastSender = nullptr;
  intptr_t lastNumber = 0;
};

TEST(ScriptMessageArgument, QueriesAnswerThroughTheirOutParameters) {
  // Neither script has a node. HandleMessage is called directly, so no queue, pump or manager
  // takes part.
  Answering receiver;
  Answering sender;

  bool flag = false;
  receiver.HandleMessage(&sender, 21, &flag);
  EXPECT_TRUE(flag);
  EXPECT_EQ(receiver.lastSender, &sender);

  int32_t count = 0;
  receiver.HandleMessage(nullptr, 22, &count);
  EXPECT_EQ(count, 122);
  EXPECT_EQ(receiver.lastSender, nullptr);

  float value = 1.25f;
  receiver.HandleMessage(nullptr, 23, &value);
  EXPECT_EQ(value, 2.5f);

  // A query sent without a place for the answer gets none written.
  receiver.HandleMessage(nullptr, 21, MessageArgument());
  // The result tells whether anything was written, and a read without a place gives the caller's
  // fallback, here 7.
  EXPECT_FALSE(MessageArgument().WriteBool(true));
  EXPECT_EQ(MessageArgument().Read<float>(7.0f), 7.0f);

  // The number itself is the argument here, and the default case stores it without treating it as
  // an address.
  receiver.HandleMessage(nullptr, 40, 123456789);
  EXPECT_EQ(receiver.lastNumber, 123456789);
}

}  // namespace
