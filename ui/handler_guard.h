// The boundary of every event handler: an error that no step handles ends the
// handler, is reported on standard error, and leaves the window usable.
#pragma once

#include <exception>
#include <iostream>
#include <string>
#include <utility>

namespace ui {

// Runs `body`; a std::exception (or anything else) thrown by it is caught and
// reported on standard error as "Error in <handler>: <what>", then handed to
// `shown` (which tells the user in the window; an error it throws is dropped).
// Returns true when the body ran to its end.
template <class Body, class Shown>
bool RunHandler(const char* handler, Body&& body, Shown&& shown) noexcept {
  std::string what;
  try {
    std::forward<Body>(body)();
    return true;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "unknown error";
  }
  try {
    std::cerr << "Error in " << handler << ": " << what << std::endl;
    std::forward<Shown>(shown)(what);
  } catch (...) {
  }
  return false;
}

// The same, reported on standard error only (handlers that have no log, such as
// painting and closing).
template <class Body>
bool RunHandler(const char* handler, Body&& body) noexcept {
  return RunHandler(handler, std::forward<Body>(body), [](const std::string&) {});
}

}  // namespace ui
