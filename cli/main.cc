// vren-cli: the painting merge and the face splicing without a window.
#include <cstdio>
#include <exception>
#include <iostream>
#include <thread>
#include <variant>

#include "base/path_text.h"
#include "cli/faces.h"
#include "cli/info.h"
#include "cli/merge.h"
#include "cli/options.h"
#include "cli/terminal.h"

int main(int argc, char** argv) {
  // Our own WebExtract and binary2text lie beside the program: found after the
  // working folder and PATH.
  cli::AppendToSearchPath(base::ProgramFolder());
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const cli::Command command = cli::ParseCommandLine(argc, argv, cores, std::cout, std::cerr);
  try {
    const bool bar = cli::IsTerminal(stdout);
    const int columns = cli::TerminalColumns(stdout);
    if (const auto* merge = std::get_if<cli::MergeRequest>(&command.request)) {
      return cli::RunMerge(*merge, std::cout, bar, columns);
    }
    if (const auto* faces = std::get_if<cli::FacesRequest>(&command.request)) {
      return cli::RunFaces(*faces, std::cout, std::cerr, bar, columns);
    }
    if (const auto* info = std::get_if<cli::InfoRequest>(&command.request)) {
      return cli::RunInfo(*info, std::cout, std::cerr);
    }
    return command.exit_status;
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "vren-cli: " << e.what() << '\n';
    return 1;
  }
}
