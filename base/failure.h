// The one way a step says that it gave up: a Result<T> holds either what the step
// made or a Failure, the reason as a code the caller acts on and the message the
// user reads.
//
// - A step that may give up for a reason the user should see (a wrong file, a
//   missing texture bundle, a picture that cannot be written, a cancelled run)
//   returns Result<T>, or Result<void> when it makes nothing. It writes no log
//   line of its own for that reason: the caller's entry point writes the message
//   once (a tab's log, vren-cli's summary, the batch export's list).
// - Callers branch on code(), never on the message's words; the messages may change,
//   the codes are the contract.
// - A fault in the data read stays an exception (base::DataError and its kin),
//   caught at one boundary per entry point, which may turn it into
//   Failure{Code::kBadData, what()}.
//
// Thread safety: values only; no shared state.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include <tl/expected.hpp>

namespace base {

enum class Code : std::uint8_t {
  kCancelled,            // the user stopped the run before this step was done
  kNotFound,             // a file or folder the step was given is not there
  kNotABundle,           // not a Unity bundle: a picture, a folder, some other file
  kToolFailed,           // a bundle tool failed or left nothing to read
  kWrongBundle,          // a Unity bundle, but not of the kind this step takes
  kNothingToMerge,       // a painting with no layer to merge
  kNoFaceNode,           // a painting without a "face" node
  kMissingDependencies,  // a texture bundle the painting needs was not found
  kNoPicture,            // a texture or sprite that cannot be made into a picture
  kNoFaces,              // a face bundle that gave no face
  kTooLarge,             // over a size budget; nothing was taken
  kNotWritten,           // an output that could not be written
  kBadData,              // the data does not hold (a DataError met at a boundary)
};

// A few words for a code, for summaries and logs ("missing texture bundles").
const char* CodeName(Code code);

struct Failure {
  Code code;
  std::string message;  // one line in the user's words, naming what is wrong
  // Lines that follow the message in a log, each ending in a line break: what the
  // file holds instead, what to do. "" for none.
  std::string detail;
  bool operator==(const Failure&) const = default;
};

template <class T>
using Result = tl::expected<T, Failure>;

// The value a step returns when it gives up: `return base::Fail(Code::kX, "...");`
inline tl::unexpected<Failure> Fail(Code code, std::string message, std::string detail = "") {
  return tl::unexpected<Failure>(Failure{code, std::move(message), std::move(detail)});
}

}  // namespace base
