// A fault in the data being read: the one error type that ends an event handler.
//
// Readers of bundles, object dumps and layout nodes throw DataError when the data
// does not let a step go on (a missing dump, a field that is not there, a line without the part
// a lookup cuts out, a member read while absent). The window's handlers catch it,
// print what() on standard error and leave the window usable. Expected failures
// that the user should see go to a tab's log instead and are not errors.
#pragma once

#include <stdexcept>

namespace base {

class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace base
