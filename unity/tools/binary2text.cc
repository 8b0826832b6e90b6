// binary2text FILE [OUT]: writes the SerializedFile FILE as text to OUT, or to
// FILE.txt. The text goes to a temporary file beside OUT that is renamed into place
// only when the whole dump succeeded; on failure a message goes to standard error,
// the exit status is 1 and nothing is left behind. An OUT that exists and is no
// regular file (a device such as /dev/null, a pipe) is written to directly.
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "unity/archive.h"
#include "unity/serialized_file.h"
#include "unity/text_dump.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: binary2text FILE [OUT]\n");
    return 1;
  }
  const std::string input = argv[1];
  const std::string output = argc == 3 ? std::string(argv[2]) : input + ".txt";
  std::string temp;
  std::FILE* out = nullptr;
  try {
    unity::SerializedFile file = unity::ParseSerializedFile(unity::ReadWholeFile(input));
    std::error_code ec;
    fs::file_status st = fs::status(output, ec);
    if (fs::exists(st) && !fs::is_regular_file(st)) {
      if (fs::is_directory(st)) throw std::runtime_error("'" + output + "' is a folder");
      out = std::fopen(output.c_str(), "wb");
      if (!out) throw std::runtime_error("cannot open '" + output + "'");
      unity::WriteTextDump(file, out);
      std::FILE* f = out;
      out = nullptr;
      if (std::fclose(f) != 0) throw std::runtime_error("cannot write '" + output + "'");
      return 0;
    }
    std::random_device rd;
    for (int i = 0; i < 100 && !out; ++i) {
      temp = output + ".tmp" + std::to_string(rd());
      out = std::fopen(temp.c_str(), "wbx");
    }
    if (!out) throw std::runtime_error("cannot create '" + output + "'");
    unity::WriteTextDump(file, out);
    std::FILE* f = out;
    out = nullptr;
    if (std::fclose(f) != 0) throw std::runtime_error("cannot write '" + output + "'");
    fs::rename(temp, output, ec);
    if (ec) throw std::runtime_error("cannot write '" + output + "': " + ec.message());
    return 0;
  } catch (const std::exception& e) {
    if (out) std::fclose(out);
    if (!temp.empty()) {
      std::error_code ec;
      fs::remove(temp, ec);
    }
    std::fprintf(stderr, "binary2text: %s: %s\n", input.c_str(), e.what());
    return 1;
  }
}
