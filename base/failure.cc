#include "base/failure.h"

namespace base {

const char* CodeName(Code code) {
  switch (code) {
    case Code::kCancelled:
      return "cancelled";
    case Code::kNotFound:
      return "not found";
    case Code::kNotABundle:
      return "not a Unity bundle";
    case Code::kToolFailed:
      return "unpacking failed";
    case Code::kWrongBundle:
      return "not a painting";
    case Code::kNothingToMerge:
      return "nothing to merge";
    case Code::kNoFaceNode:
      return "no face node";
    case Code::kMissingDependencies:
      return "missing texture bundles";
    case Code::kNoPicture:
      return "texture not readable";
    case Code::kNoFaces:
      return "no faces";
    case Code::kTooLarge:
      return "too large";
    case Code::kNotWritten:
      return "not written";
    case Code::kBadData:
      return "bad data";
  }
  return "unknown";
}

}  // namespace base
