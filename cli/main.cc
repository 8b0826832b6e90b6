// vren-cli: the painting merge and the face splicing without a window.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "base/cleanup.h"
#include "base/console.h"
#include "base/cores.h"
#include "base/path_text.h"
#include "base/run_tool.h"
#include "bundle/reader.h"
#include "cli/export.h"
#include "cli/faces.h"
#include "cli/info.h"
#include "cli/merge.h"
#include "cli/options.h"
#include "cli/scratch.h"

int main(int argc, char** argv) {
  // File names are printed in UTF-8.
  base::UseUtf8Console();
  // An interrupt removes this run's cache folders and unpacked folders first.
  base::RemoveOwnFoldersOnInterrupt();
  // With --tools, our own WebExtract and binary2text lie beside the program: found
  // after the working folder and PATH.
  base::AppendToSearchPath(base::ProgramFolder());
  const int cores = base::UsableCores();
  // The arguments as UTF-8 (on Windows, argv holds them in the ANSI code page).
  const std::vector<std::string> args = base::ProgramArguments(argc, argv);
  std::vector<const char*> utf8_argv{argv[0]};
  for (const std::string& a : args) utf8_argv.push_back(a.c_str());
  const cli::Command command = cli::ParseCommandLine(static_cast<int>(utf8_argv.size()),
                                                     utf8_argv.data(), cores, std::cout, std::cerr);
  const bundle::Readers readers;
  const bundle::Reader& reader = readers.Get(command.reader);
  try {
    const bool bar = base::IsTerminal(stdout);
    const int columns = base::TerminalColumns(stdout);
    if (const auto* merge = std::get_if<cli::MergeRequest>(&command.request)) {
      return cli::RunMerge(*merge, reader, std::cout, bar, columns);
    }
    if (const auto* faces = std::get_if<cli::FacesRequest>(&command.request)) {
      return cli::RunFaces(*faces, reader, std::cout, std::cerr, bar, columns);
    }
    if (const auto* exported = std::get_if<cli::ExportRequest>(&command.request)) {
      return cli::RunExport(*exported, reader, std::cout, std::cerr, bar, columns);
    }
    if (const auto* info = std::get_if<cli::InfoRequest>(&command.request)) {
      return cli::RunInfo(*info, reader, std::cout, std::cerr);
    }
    return command.exit_status;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "vren-cli: " << base::EscapedText(cli::WithoutScratchPaths(e.what())) << '\n';
    return 1;
  }
}
