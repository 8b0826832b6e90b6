// WebExtract BUNDLE: unpacks a UnityFS archive into the flat folder BUNDLE_data
// (or BUNDLE_data_2, ... when that exists), one file per archive entry.
// On failure: a message on standard error, exit status 1, nothing left behind;
// also when it is interrupted (SIGINT, SIGTERM, SIGHUP, and on Linux the end of the
// program that started it): the folder it was filling is removed and it ends as
// the signal would have ended it.
// Every text it prints that comes from the bundle or its name (the path, the
// folder, the Unity version and revision) is printed through base::EscapedText with
// its quotes escaped: no such text can hold a line break or a quote, so none can
// pass for a line of its own or end the quoted folder name early.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/file_io.h"
#include "base/path_text.h"
#include "unity/archive.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int signal) { interrupted = signal; }

// An interrupt is noted and acted on between the files written (see ThrowIfInterrupted).
void CatchInterrupts() {
  for (const int signal : {SIGINT, SIGTERM
#ifdef SIGHUP
                           , SIGHUP
#endif
       }) {
    std::signal(signal, OnInterrupt);
  }
#ifdef __linux__
  // The program that runs us ending (say a worker's process killed) ends us too.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
}

struct Interrupted {};

void ThrowIfInterrupted() {
  if (interrupted) throw Interrupted{};
}

// Creates a folder that did not exist before: BASE, else BASE_2, BASE_3, ...
std::string CreateFreshFolder(const std::string& base) {
  for (int n = 1; n < 10000; ++n) {
    std::string name = n == 1 ? base : base + "_" + std::to_string(n);
    std::error_code ec;
    if (fs::create_directory(base::PathFromUtf8(name), ec)) return name;
    if (ec) throw std::runtime_error("cannot create folder '" + name + "': " + ec.message());
  }
  throw std::runtime_error("no free folder name for '" + base + "'");
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = base::ProgramArguments(argc, argv);
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: WebExtract BUNDLE\n");
    return 1;
  }
  const std::string& bundle = args[0];
  std::string folder;
  const auto field = [](const std::string& text) {
    return base::EscapedText(text, base::Quotes::kEscape);
  };
  CatchInterrupts();
  try {
    unity::ArchiveData d = unity::ReadArchiveData(unity::ReadFile(base::PathFromUtf8(bundle)).span());
    const unity::Archive& a = d.archive;
    folder = CreateFreshFolder(bundle + "_data");
    ThrowIfInterrupted();
    for (const auto& e : a.entries) {
      base::WriteFile(base::PathFromUtf8(folder) / base::PathFromUtf8(e.name), d.EntryBytes(e),
                      base::IfExists::kFail);
      ThrowIfInterrupted();
    }
    std::printf(
        "Extracting file '%s'...\n"
        "  stream version: %u\n"
        "  unity version: %s\n"
        "  unity revision: %s\n"
        "  data size: %llu bytes\n"
        "  creating folder '%s'\n"
        "All ok!\n",
        field(bundle).c_str(), a.format_version, field(a.unity_version).c_str(),
        field(a.unity_revision).c_str(), static_cast<unsigned long long>(a.data_size),
        field(folder).c_str());
    if (std::fflush(stdout) != 0) throw std::runtime_error("cannot write to standard output");
    return 0;
  } catch (const Interrupted&) {
    if (!folder.empty()) {
      std::error_code ec;
      fs::remove_all(base::PathFromUtf8(folder), ec);
    }
    const int signal = interrupted;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return 128 + signal;
  } catch (const std::exception& e) {
    if (!folder.empty()) {
      std::error_code ec;
      fs::remove_all(base::PathFromUtf8(folder), ec);
    }
    std::fprintf(stderr, "WebExtract: %s: %s\n", base::EscapedText(bundle).c_str(),
                 base::EscapedText(e.what()).c_str());
    return 1;
  }
}
