// binary2text FILE [OUT]: writes the SerializedFile FILE as text to OUT, or to
// FILE.txt. The text replaces OUT atomically (base::AtomicFile) only when the whole
// dump succeeded; on failure a message goes to standard error, the exit status is 1
// and nothing is left behind. An OUT that exists and is no regular file (a device
// such as /dev/null, a pipe) is written to directly.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/atomic_replace.h"
#include "base/fd.h"
#include "base/path_text.h"
#include "unity/archive.h"
#include "unity/serialized_file.h"
#include "unity/text_dump.h"

namespace fs = std::filesystem;

namespace {
std::string Why() { return std::strerror(errno); }
}  // namespace

constexpr char kUsage[] = "usage: binary2text FILE [OUT]\n";
constexpr char kHelp[] =
    "Writes the SerializedFile FILE (a CAB-<hash> file that WebExtract unpacked) as\n"
    "text to OUT, or to FILE.txt, read through the file's type trees.\n"
    "\n"
    "The text is bounded by the file: a file whose text would pass 64 times its size\n"
    "plus 64 MiB is refused with an error (such a file is made to expand, not to be\n"
    "read); the text is counted before any of it is written. A line feed or carriage return inside a string is written as \\x0A or\n"
    "\\x0D, so that no string can begin a line of its own.\n"
    "\n"
    "Exit status 0 when the whole text was written; otherwise a message on standard\n"
    "error, exit status 1, and an OUT that already existed is left as it was.\n";

int main(int argc, char** argv) {
  const std::vector<std::string> args = base::ProgramArguments(argc, argv);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (args.size() != 1 && args.size() != 2) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  const std::string& input = args[0];
  const std::string output = args.size() == 2 ? args[1] : input + ".txt";
  const fs::path output_path = base::PathFromUtf8(output);
  int out = -1;
  try {
    unity::SerializedFile file = unity::ParseSerializedFile(unity::ReadFile(base::PathFromUtf8(input)));
    std::error_code ec;
    fs::file_status st = fs::status(output_path, ec);
    if (fs::exists(st) && !fs::is_regular_file(st)) {
      if (fs::is_directory(st)) throw std::runtime_error("'" + output + "' is a folder");
      out = base::fd::Create(output_path, false);
      if (out < 0) throw std::runtime_error("cannot open '" + output + "': " + Why());
      unity::WriteTextDump(file, out);
      if (base::fd::Close(std::exchange(out, -1)) != 0) {
        throw std::runtime_error("cannot write '" + output + "': " + Why());
      }
      return 0;
    }
    // Replaced whole, but not waited for on the disk: a dump is made again from its
    // file at will, and waiting would double the time of a large one.
    base::AtomicFile replacement(output_path, base::Durability::kUnsynced);
    unity::WriteTextDump(file, replacement.fd());
    replacement.Commit();
    return 0;
  } catch (const std::exception& e) {
    if (out >= 0) base::fd::Close(out);
    std::fprintf(stderr, "binary2text: %s: %s\n", base::EscapedText(input).c_str(),
                 base::EscapedText(e.what()).c_str());
    return 1;
  }
}
