#include "threads.h"

#include <gtest/gtest.h>

#include <atomic>
#ifndef _WIN32
#include <signal.h>
#endif

namespace quorvel {
namespace {

// A thread that the system refuses (here: the seam) is reported, and the thread object is
// left as it was; one it gives runs its body.
TEST(StartThread, ARefusedStartIsReportedAndAGivenOneRuns) {
  FaultSeams seams;
  int asked = 0;
  seams.threadStart = [&] { return ++asked != 1; };
  std::atomic<int> ran{0};
  std::thread thread;
  std::string err;
  EXPECT_FALSE(startThread(
      &thread, [&] { ++ran; }, seams, &err));
  EXPECT_EQ(err, "no thread could be started");
  EXPECT_FALSE(thread.joinable());
  ASSERT_TRUE(startThread(
      &thread, [&] { ++ran; }, seams, &err));
  thread.join();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(asked, 2);
}

#ifndef _WIN32  // POSIX only: signal masks
// A helper never takes the interrupt signals, so the handler always runs on a thread where
// the record of the temporaries and the files change together; the starting thread takes
// them as before.
TEST(StartThread, HelpersNeverTakeTheInterruptSignals) {
  sigset_t inHelper;
  sigemptyset(&inHelper);
  std::thread thread;
  ASSERT_TRUE(startThread(
      &thread, [&] { pthread_sigmask(SIG_BLOCK, nullptr, &inHelper); }, {}, nullptr));
  thread.join();
  sigset_t here;
  pthread_sigmask(SIG_BLOCK, nullptr, &here);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGXCPU}) {
    EXPECT_EQ(sigismember(&inHelper, signal), 1) << signal;
    EXPECT_EQ(sigismember(&here, signal), 0) << signal;
  }
}
#endif

}  // namespace
}  // namespace quorvel
