// makebundle DESC.yml OUT: writes the bundle that a YAML description gives.
#include <cstdio>
#include <exception>

#include "unity/writer/yaml_description.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: makebundle DESC.yml OUT\n");
    return 2;
  }
  try {
    unity::writer::WriteBundle(unity::writer::LoadDescription(argv[1]), argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "makebundle: %s\n", e.what());
    return 1;
  }
  return 0;
}
