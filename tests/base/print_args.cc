// Prints each of its arguments on a line of its own, as UTF-8 with a bare line
// feed: the child that the RunTool tests start to see what reached it.
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "base/path_text.h"

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  for (const std::string& a : base::ProgramArguments(argc, argv)) std::printf("%s\n", a.c_str());
  return 7;
}
