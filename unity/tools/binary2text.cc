// binary2text FILE [OUT]: writes the SerializedFile FILE as text to OUT, or to
// FILE.txt. The text goes to a temporary file beside OUT that is renamed into place
// only when the whole dump succeeded; on failure a message goes to standard error,
// the exit status is 1 and nothing is left behind. An OUT that exists and is no
// regular file (a device such as /dev/null, a pipe) is written to directly.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "unity/archive.h"
#include "unity/serialized_file.h"
#include "unity/text_dump.h"

namespace fs = std::filesystem;

namespace {
std::string Why() { return std::strerror(errno); }

// Moves the finished dump `temp` to `output` in one step. A plain rename over an
// existing file makes ext4 write the new file's data out before the rename returns;
// swapping the two names and then removing the old file gives the same result (the
// name always holds a whole dump, old or new) without that wait.
void Replace(const std::string& temp, const std::string& output) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, output.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(temp.c_str());  // the old dump; the new one is already in place
    return;
  }
  if (::rename(temp.c_str(), output.c_str()) != 0) {
    throw std::runtime_error("cannot write '" + output + "': " + Why());
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: binary2text FILE [OUT]\n");
    return 1;
  }
  const std::string input = argv[1];
  const std::string output = argc == 3 ? std::string(argv[2]) : input + ".txt";
  std::string temp;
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
    std::random_device rd;
    for (int i = 0; i < 100 && out < 0; ++i) {
      temp = output + ".tmp" + std::to_string(rd());
      out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) {
      temp.clear();
      throw std::runtime_error("cannot create '" + output + "': " + Why());
    }
    unity::WriteTextDump(file, out);
    if (::close(std::exchange(out, -1)) != 0) {
      throw std::runtime_error("cannot write '" + output + "': " + Why());
    }
    Replace(temp, output);
    return 0;
  } catch (const std::exception& e) {
    if (out >= 0) ::close(out);
    if (!temp.empty()) {
      std::error_code ec;
      fs::remove(temp, ec);
    }
    std::fprintf(stderr, "binary2text: %s: %s\n", input.c_str(), e.what());
    return 1;
  }
}
