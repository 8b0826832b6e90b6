// binary2text FILE [OUT]: writes the SerializedFile FILE as text to OUT, or to
// FILE.txt. The text replaces OUT atomically (base::AtomicFile) only when the whole
// dump succeeded; on failure a message goes to standard error, the exit status is 1
// and nothing is left behind. An OUT that exists and is no regular file (a device
// such as /dev/null, a pipe) is written to directly.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "base/atomic_replace.h"
#include "unity/archive.h"
#include "unity/serialized_file.h"
#include "unity/text_dump.h"

namespace fs = std::filesystem;

namespace {
std::string Why() { return std::strerror(errno); }
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: binary2text FILE [OUT]\n");
    return 1;
  }
  const std::string input = argv[1];
  const std::string output = argc == 3 ? std::string(argv[2]) : input + ".txt";
  int out = -1;
  try {
    unity::SerializedFile file = unity::ParseSerializedFile(unity::ReadFile(input));
    std::error_code ec;
    fs::file_status st = fs::status(output, ec);
    if (fs::exists(st) && !fs::is_regular_file(st)) {
      if (fs::is_directory(st)) throw std::runtime_error("'" + output + "' is a folder");
      out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (out < 0) throw std::runtime_error("cannot open '" + output + "': " + Why());
      unity::WriteTextDump(file, out);
      if (::close(std::exchange(out, -1)) != 0) {
        throw std::runtime_error("cannot write '" + output + "': " + Why());
      }
      return 0;
    }
    base::AtomicFile replacement(output);
    unity::WriteTextDump(file, replacement.fd());
    replacement.Commit();
    return 0;
  } catch (const std::exception& e) {
    if (out >= 0) ::close(out);
    std::fprintf(stderr, "binary2text: %s: %s\n", input.c_str(), e.what());
    return 1;
  }
}
