#include "batch_conversion.h"

#include <algorithm>
#include <memory>
#include <new>

#include "conversion.h"
#include "conversion_tuning.h"
#include "error_text.h"
#include "fault_seams.h"
#include "paths.h"
#include "progress_indicator.h"
#include "threads.h"

namespace quorvel {

BatchConversion::~BatchConversion() { stop(); }

void BatchConversion::start(BatchJob job) {
  stop_ = false;
  running_ = true;
  stopAsked_ = job.seams.stopAsked;
  mailbox_.take();  // nothing left from an earlier run
  // The job is moved into the worker; where none can be had, it runs here.
  auto shared = std::make_shared<BatchJob>(std::move(job));
  if (!startThread(
          &worker_, [this, shared] { work(*shared); }, FaultSeams(), nullptr))
    work(*shared);
}

BatchNews BatchConversion::take() {
  BatchNews taken = mailbox_.take();
  if (taken.finished) {
    if (worker_.joinable()) worker_.join();  // it has posted its last news: it is returning
    running_ = false;
  }
  return taken;
}

BatchNews BatchConversion::stop() {
  stop_ = true;
  if (stopAsked_) stopAsked_();
  if (worker_.joinable()) worker_.join();
  running_ = false;
  return mailbox_.take();
}

void BatchConversion::work(const BatchJob& job) {
  try {
    // As quorvel-convert does: no export replaces a log of the batch or another's export
    // (several logs of one name going to one chosen folder).
    RunFiles runFiles(job.logs);
    for (size_t index : job.pending) {
      if (stop_) break;
      LogOutcome outcome = convertOne(job, index, runFiles);
      if (stop_) break;  // stopped meanwhile: neither converted nor failed
      post([&](BatchNews& news) { news.outcomes.push_back(std::move(outcome)); });
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory outside a conversion (a name, the news): the batch ends here, and
    // the logs not reported are left as they were.
  }
  post([](BatchNews& news) { news.finished = true; });
}

std::string unreadableLog(const std::string& reason) { return "could not be read: " + reason; }

std::string aboutTheLog(const std::string& path, const std::string& what) {
  return "The log " + path + " " + what;
}

namespace {

// An export's failure in words that name it once: "cannot create the export PATH: the file is
// read-only", or for a refusal "the export PATH would replace the log itself".
std::string exportFailure(const ConversionResult& result) {
  if (result.exportAction == ExportAction::kRefuse)
    return "the export " + result.exportPath + " " + result.error;
  return std::string("cannot ") + exportActionVerb(result.exportAction) + " the export " +
         result.exportPath + ": " + result.error;
}

// Whether the export could not be made because its folder may not be written: the user may
// then choose another.
bool folderRefusedWriting(const ConversionResult& result) {
  return result.exportAction == ExportAction::kCreate &&
         (result.error == kPermissionDenied || result.error == kReadOnlyFileSystem ||
          result.error == kWriteProtectedDisk);
}

}  // namespace

LogOutcome BatchConversion::convertOne(const BatchJob& job, size_t index, RunFiles& runFiles) {
  const std::string& path = job.logs[index];
  const bool first = index == 0;
  // "Converting run 2.csv (2 of 3)": what the window does, for the eye and a screen reader.
  const std::string status = "Converting " + filePart(path) +
                             (job.showNames ? " (" + std::to_string(index + 1) + " of " +
                                                  std::to_string(job.logs.size()) + ")"
                                            : std::string());
  // The first log's rows may have been counted by the window; any other's, and an uncounted
  // first, are counted when it is read: the bar's maximum comes with its first progress.
  const bool counted = first && job.firstCounted;
  bool statusShown = !job.showNames && counted;
  if (job.showNames) {
    post([&](BatchNews& news) {
      news.statusChanged = true;
      news.status = status;
      news.statusPath = path;
      news.maximum = counted ? job.firstMaximum : 0;
      news.progressChanged = false;
      news.rows = 0;
    });
    statusShown = counted;
  }
  ConversionRequest request;
  request.logPath = path;
  if (!job.exportFolder.empty()) request.exportPath = exportPathIn(job.exportFolder, path);
  // The window's choices, names included, channel by channel position.
  request.channelTable = job.table;
  request.nameFromHeader = false;
  request.stop = &stop_;
  // Once the log's header is read again: it must be the header the window shows.
  bool otherChannels = false;
  request.prepare = [&](const LogData& header, ChannelTable*, std::string* exportPath,
                        std::string* why) {
    if (header.headerFound != job.headerFound || header.headerLine != job.headerLine) {
      *why = first ? "changed since it was opened; open it again"
                   : "its channels differ from the first log's; open it on its own";
      otherChannels = !first;
      return false;
    }
    *why = runFiles.refusal(*exportPath);
    return why->empty();
  };
  // The bar moves in at most about 500 steps a log: each step may wake the window's thread,
  // which then takes the lock and paints, and that costs the conversion a core on a small
  // machine.
  int64_t posted = -1;
  request.progress = [&](int32_t rows, size_t expected) {
    const int64_t step = std::max<int64_t>(100, static_cast<int64_t>(expected / 500));
    if (statusShown && rows - posted < step && static_cast<size_t>(rows) < expected) return;
    posted = rows;
    post([&](BatchNews& news) {
      if (!statusShown) {
        news.statusChanged = true;
        news.status = status;
        news.statusPath = path;
        news.maximum = progressMaximumFor(expected);
        statusShown = true;
      }
      news.progressChanged = true;
      news.rows = rows;
    });
  };
  ConversionTuning tuning;
  tuning.seams = job.seams;
  const ConversionResult result = convertLogFile(request, tuning);
  LogOutcome outcome;
  outcome.index = index;
  outcome.exportPath = result.exportPath;
  switch (result.failure) {
    case ConversionFailure::kNone:
      outcome.rows = result.rows;
      runFiles.wrote(result.exportPath);
      break;
    case ConversionFailure::kStopped:
    case ConversionFailure::kPrepare:
      outcome.reason = result.error;
      outcome.otherChannels = otherChannels;
      break;  // their own words
    case ConversionFailure::kLog:
      outcome.reason = unreadableLog(result.error);
      break;
    case ConversionFailure::kExport:
      outcome.reason = exportFailure(result);
      outcome.exportFailed = true;
      outcome.folderRefused = folderRefusedWriting(result);
      break;
  }
  return outcome;
}

}  // namespace quorvel
