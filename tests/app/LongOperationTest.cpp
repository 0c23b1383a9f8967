// A long operation stops the window's timer and shows the wait cursor only
// on the user-interface thread: the worker runs a page's write for
// auto-save inside its own step and must not reach the window's timer.

#include <gtest/gtest.h>

#include <thread>

#include "LogicRig.h"

namespace trel::test {
namespace {

TEST(LongOperation, OnlyTheUserInterfaceThreadTouchesTheMainTimer) {
  TLogicRig rig;
  bool running = true;
  int switched = 0;
  rig.Logic->SetMainTimer([&running] { return running; },
                          [&](bool On) {
                            running = On;
                            ++switched;
                          });
  { const TLongOperation operation(*rig.Logic, "here"); }
  EXPECT_EQ(switched, 2);  // stopped and started again
  EXPECT_TRUE(running);

  std::thread worker([&rig] { const TLongOperation operation(*rig.Logic, "worker"); });
  worker.join();
  EXPECT_EQ(switched, 2);
  EXPECT_TRUE(running);
}

}  // namespace
}  // namespace trel::test
