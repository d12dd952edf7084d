// The words core gives its failures, each in one place: the front ends build their sentences
// around them ("The log PATH could not be read: not enough memory"), and nothing in core or
// beyond it looks for them inside a message.
#pragma once

namespace quorvel {

// Memory ran out: an allocation failed, or a length no container can hold was asked for.
inline constexpr char kNotEnoughMemory[] = "not enough memory";
// A log that changed under every reading of it (kReadAttempts readings) is not converted.
inline constexpr char kLogChanged[] = "the log changed while it was read";
// A conversion asked to stop (the window closed meanwhile) ended without its export.
inline constexpr char kStopped[] = "the conversion was stopped";
// What a caller's callback threw, or anything else no step expects.
inline constexpr char kUnexpectedError[] = "an unexpected error";
// No thread could be had: the system's limit on threads or on their stacks.
inline constexpr char kNoThread[] = "no thread could be started";

// What was being done with the export's file when it failed. A refusal's reason is said of the
// export ("would replace the log itself"); the others' reasons are the file's ("the file is
// read-only"). The converter says "PATH: cannot create the export: REASON" or "PATH: the
// export REASON"; the window "Cannot create the export PATH: REASON" or "The export PATH
// REASON".
enum class ExportAction {
  kRefuse,  // nothing: the export may not be written at all
  kCreate,  // making its file (a folder in its way, no right to write there)
  kWrite,   // writing its bytes (a full disk, a size limit)
  kSave,    // putting it in place under its name
};

// The verb of an action ("create", "write", "save"); empty for kRefuse.
constexpr const char* exportActionVerb(ExportAction action) {
  switch (action) {
    case ExportAction::kCreate:
      return "create";
    case ExportAction::kWrite:
      return "write";
    case ExportAction::kSave:
      return "save";
    case ExportAction::kRefuse:
      break;
  }
  return "";
}

// The refusals' and a few reasons' own words.
inline constexpr char kReplacesTheLog[] = "would replace the log itself";
inline constexpr char kTooManyFields[] = "is for more fields than the channel table holds";
inline constexpr char kIsAFolder[] = "is a folder";
inline constexpr char kNotAFile[] = "is not a regular file";  // a FIFO, a socket, a device

}  // namespace quorvel
