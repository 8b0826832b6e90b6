// Prints each of its arguments on a line of its own, as UTF-8 with a bare line
// feed: the child that the RunTool tests start to see what reached it. With a first
// argument "--into=<file>" it writes the others into that file instead (for a child
// started without a pipe), through a temporary file renamed at the end, so that the
// file appears whole.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "base/path_text.h"

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const std::vector<std::string> args = base::ProgramArguments(argc, argv);
  const std::string into = "--into=";
  if (!args.empty() && args[0].rfind(into, 0) == 0) {
    const std::filesystem::path file = base::PathFromUtf8(args[0].substr(into.size()));
    std::filesystem::path part = file;
    part += ".part";
    {
      std::ofstream out(part, std::ios::binary);
      for (size_t i = 1; i < args.size(); ++i) out << args[i] << '\n';
    }
    std::filesystem::rename(part, file);
    return 7;
  }
  for (const std::string& a : args) std::printf("%s\n", a.c_str());
  return 7;
}
