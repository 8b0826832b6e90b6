// main() of the window test programs: starts the toolkit once for all their tests.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>

#ifdef __WXGTK__
#include <glib.h>

#include <cstring>

namespace {

// A critical warning of GTK (or of GLib under it), or a warning of GTK itself, is a
// fault of the window, such as a control given less room than it needs or a widget
// drawn before it has a size: it fails the test during which it is printed (or the
// whole run, outside any test), and is printed as before.
GLogWriterOutput FailOnCritical(GLogLevelFlags level, const GLogField* fields, gsize count,
                                gpointer data) {
  const char* domain = "";
  const char* message = "";
  for (gsize i = 0; i < count; ++i) {
    if (fields[i].length != -1) continue;  // both are text ending in a zero byte
    if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) {
      domain = static_cast<const char*>(fields[i].value);
    } else if (std::strcmp(fields[i].key, "MESSAGE") == 0) {
      message = static_cast<const char*>(fields[i].value);
    }
  }
  if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR)) {
    ADD_FAILURE() << domain << "-CRITICAL: " << message;
  } else if ((level & G_LOG_LEVEL_WARNING) && std::strcmp(domain, "Gtk") == 0) {
    ADD_FAILURE() << domain << "-WARNING: " << message;
  }
  return g_log_writer_default(level, fields, count, data);
}

}  // namespace
#endif

namespace {

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
  ADD_FAILURE_AT(file.utf8_str(), line) << "toolkit assertion " << cond.utf8_str() << " in "
                                        << func.utf8_str() << ": " << msg.utf8_str();
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();  // no display needed
#ifdef __WXGTK__
  g_log_set_writer_func(FailOnCritical, nullptr, nullptr);
#endif
  wxApp::SetInstance(new wxApp);
  // Log messages go to standard error, never to a message box: a box would wait for
  // a click that no one gives. A failed assertion of the toolkit fails the test
  // during which it happens instead of asking in a dialog.
  delete wxLog::SetActiveTarget(new wxLogStderr);
  wxSetAssertHandler(FailOnAssert);
  const bool started = wxEntryStart(argc, argv);
  if (!started) {
#ifdef __WXGTK__
    // Each window test is a process of its own: an X server that resets when its
    // last client leaves (Xvfb without -noreset) drops a test that connects during
    // the reset, which then lands here.
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr,
                 "cannot start the toolkit on the display \"%s\". The window tests need an X "
                 "server that is there and does not reset when its last client leaves (a reset "
                 "drops a test that connects meanwhile), such as\n"
                 "  xvfb-run -a -s \"-screen 0 1600x900x24 -noreset\" ctest --test-dir build\n",
                 display ? display : "");
#else
    std::fprintf(stderr, "cannot start the toolkit\n");
#endif
    return 1;
  }
  wxInitAllImageHandlers();
  const int rc = RUN_ALL_TESTS();
  wxEntryCleanup();
  return rc;
}
