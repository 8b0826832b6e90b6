// make_demo FOLDER       writes the demo data into FOLDER
// make_demo --icon FILE  writes the program's icon (256 x 256 PNG) to FILE
#include <cstdio>
#include <exception>
#include <string>

#include "demo/demo_data.h"

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::string(argv[1]) == "--icon") {
      img::SavePng(demo::DrawIcon(256), argv[2]);
      return 0;
    }
    if (argc == 2 && argv[1][0] != '-') {
      demo::WriteDemo(argv[1]);
      return 0;
    }
    std::fprintf(stderr, "usage: make_demo FOLDER | make_demo --icon FILE\n");
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_demo: %s\n", e.what());
    return 1;
  }
}
