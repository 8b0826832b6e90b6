// make_demo FOLDER       writes the demo data into FOLDER
// make_demo --icon FILE  writes the program's icon (256 x 256 PNG) to FILE
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "base/path_text.h"
#include "demo/demo_data.h"

int main(int argc, char** argv) {
  // The arguments as UTF-8 (on Windows, argv holds them in the ANSI code page).
  const std::vector<std::string> args = base::ProgramArguments(argc, argv);
  try {
    if (args.size() == 2 && args[0] == "--icon") {
      img::SavePng(demo::DrawIcon(256), base::PathFromUtf8(args[1]));
      return 0;
    }
    if (args.size() == 1 && !args[0].empty() && args[0][0] != '-') {
      demo::WriteDemo(base::PathFromUtf8(args[0]));
      return 0;
    }
    std::fprintf(stderr, "usage: make_demo FOLDER | make_demo --icon FILE\n");
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_demo: %s\n", e.what());
    return 1;
  }
}
