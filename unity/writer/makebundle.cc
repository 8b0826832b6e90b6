// makebundle DESC.yml OUT: writes the bundle that a YAML description gives.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "base/path_text.h"
#include "unity/writer/yaml_description.h"

int main(int argc, char** argv) {
  // The arguments as UTF-8 (on Windows, argv holds them in the ANSI code page).
  const std::vector<std::string> args = base::ProgramArguments(argc, argv);
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: makebundle DESC.yml OUT\n");
    return 2;
  }
  try {
    unity::writer::WriteBundle(unity::writer::LoadDescription(base::PathFromUtf8(args[0])),
                               base::PathFromUtf8(args[1]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "makebundle: %s\n", e.what());
    return 1;
  }
  return 0;
}
