// The one error type of the bundle engine: raised for input that is not what it
// claims to be (bad magic, truncated or corrupted data, sizes past the end,
// hostile names). The message is meant for a user and names what was wrong.
#pragma once

#include <stdexcept>
#include <string>

namespace unity {

class FormatError : public std::runtime_error {
 public:
  explicit FormatError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace unity
