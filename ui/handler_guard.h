// The boundary of every event handler: an error that no step handles ends the
// handler, is reported on standard error, and leaves the window usable.
#pragma once

#include <exception>
#include <iostream>
#include <utility>

namespace ui {

// Runs `body`; a std::exception (or anything else) thrown by it is caught and
// reported on standard error as "<handler>: <what>". Returns true when the body
// ran to its end.
template <class Body>
bool RunHandler(const char* handler, Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
    return true;
  } catch (const std::exception& e) {
    std::cerr << "Error in " << handler << ": " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "Error in " << handler << ": unknown error" << std::endl;
  }
  return false;
}

}  // namespace ui
