// The one error type of the bundle writer: a description it cannot write.
#pragma once

#include <stdexcept>

namespace unity::writer {

class WriterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace unity::writer
