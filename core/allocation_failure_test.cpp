// Running out of memory at any one allocation of a conversion fails that log only, in words,
// and leaves nothing behind: swept over every allocation of a whole conversion, on both of
// the converter's ways, with and without helper threads. This binary replaces the global
// operator new with one that can be told to fail the k-th allocation from now on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "channel_table.h"
#include "conversion.h"
#include "conversion_tuning.h"
#include "out_of_memory.h"
#include "../tests/test_support.h"

namespace {

// Allocations left before the one that fails; negative: none fails.
std::atomic<long> allocationsBeforeFailure{-1};

void* allocate(std::size_t size) {
  if (allocationsBeforeFailure.load(std::memory_order_relaxed) >= 0 &&
      allocationsBeforeFailure.fetch_sub(1) == 0)
    throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

// Every form that the replaced operator delete frees, the nothrow ones included: GoogleTest
// 1.16 (Debian 13) allocates with new (std::nothrow) and deletes plainly, which
// AddressSanitizer reports as a mismatch when only the throwing forms are replaced.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace quorvel {
namespace {

using quorvel::testing::readFile;
using quorvel::testing::TempDir;
using quorvel::testing::writeFile;

struct Outcome {
  ConversionFailure failure;
  std::string err;
  bool faultReached;  // the allocation meant to fail was made
};

// Converts log with the allocation after `before` more failing (-1: none), with channel 2
// left out by prepare and a progress callback that allocates too.
Outcome convertFailingAt(const std::string& log, long before, const ConversionTuning& tuning) {
  ConversionRequest request;
  applyChannelDefaults(request.channelTable);
  request.logPath = log;
  std::vector<int32_t> progress;
  progress.reserve(1);  // grows, allocating, as rows are written
  request.prepare = [](const LogData&, ChannelTable* table, std::string*, std::string*) {
    (*table)[2].enabled = 0;
    return true;
  };
  request.progress = [&](int32_t rows, size_t) { progress.push_back(rows); };
  allocationsBeforeFailure = before;
  ConversionResult result = convertLogFile(request, tuning);
  const bool reached = before >= 0 && allocationsBeforeFailure < 0;
  allocationsBeforeFailure = -1;
  return {result.failure, std::move(result.error), reached};
}

TEST(OutOfMemory, AnyFailedAllocationFailsTheLogOnlyAndLeavesNothingBehind) {
  TempDir dir;
  const std::string log = dir.file("log.csv");
  std::string text = "\"Time\",\"A\",\"B\",\"C\"\n";
  for (int i = 0; i < 3000; ++i)
    text += "12:00:" + std::to_string(10 + i % 40) + ".5," + std::to_string(i) + ",2,x\n";
  writeFile(log, text + "end\n");

  ConversionTuning counted;
  counted.streamFrom = 0;
  counted.rows.readBlock = 4096;
  counted.rows.runRows = 300;
  ConversionTuning whole;
  whole.streamFrom = uint64_t{1} << 40;
  whole.pipeline.storedRunRows = 300;
  struct Way {
    const char* what;
    ConversionTuning tuning;
    int helpers;
  } ways[] = {{"counted, then streamed, alone", counted, 0},
              {"counted, then streamed, with helpers", counted, 2},
              {"read whole, alone", whole, 0},
              {"read whole, with helpers", whole, 2}};
  for (Way& way : ways) {
    way.tuning.pipeline.helpers = way.helpers;
    writeFile(dir.file("log.dif"), "earlier export");
    Outcome clean = convertFailingAt(log, -1, way.tuning);
    ASSERT_EQ(clean.failure, ConversionFailure::kNone) << way.what << ": " << clean.err;
    const std::string expected = readFile(dir.file("log.dif"));
    int failures = 0;
    long k = 0;
    for (;; ++k) {
      ASSERT_LT(k, 100000) << way.what << ": the sweep never ended";
      writeFile(dir.file("log.dif"), "earlier export");
      const Outcome got = convertFailingAt(log, k, way.tuning);
      SCOPED_TRACE(std::string(way.what) + ", allocation " + std::to_string(k));
      if (got.failure == ConversionFailure::kNone) {
        // A failure that was worked round (a helper fewer) still gives the whole export.
        EXPECT_TRUE(readFile(dir.file("log.dif")) == expected);
      } else {
        ++failures;
        EXPECT_EQ(got.failure, ConversionFailure::kLog);
        EXPECT_EQ(got.err, kNotEnoughMemory);
        EXPECT_TRUE(readFile(dir.file("log.dif")) == "earlier export") << "the export changed";
      }
      EXPECT_EQ(dir.entries(), (std::vector<std::string>{"log.csv", "log.dif"}));
      if (!got.faultReached) break;  // the conversion made fewer than k + 1 allocations
    }
    EXPECT_GT(failures, 10) << way.what << ": the sweep reached too few allocations";
    std::printf("%s: %ld allocations, %d of them failed the log\n", way.what, k, failures);
  }
}

}  // namespace
}  // namespace quorvel
