// The program keeps paths as UTF-8 text (settings, dialogs, logs); the system
// takes them in its own encoding. These two convert at that border. On Linux a
// name is bytes and need not be UTF-8: each byte of it that is not part of
// well-formed UTF-8 stands in the text as the character U+100000 plus the byte's
// value (U+100080 to U+1000FF), as the toolkit writes such names, so a path read
// from the system, shown, chosen in a dialog or stored in the settings and handed
// back names the same file. Text that is itself not UTF-8 reaches the system as
// its bytes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// The path named by the UTF-8 text.
std::filesystem::path PathFromUtf8(std::string_view text);

// The path as UTF-8 text.
std::string PathToUtf8(const std::filesystem::path& path);

// The program's command-line arguments after argv[0], as UTF-8. Windows hands argv
// over in its ANSI code page, which cannot hold every name: there they are read
// from the wide command line instead.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The folder of the running program's file; empty when the system does not say.
std::filesystem::path ProgramFolder();

// Which characters EscapedText writes as escapes besides the control characters.
enum class Quotes { kKeep, kEscape };

// `text` fit to be printed on a terminal or as one line of a log: each control
// character (U+0000 to U+001F, U+007F, U+0080 to U+009F) and each byte that is not
// part of well-formed UTF-8 becomes "\xHH" (the byte, or each byte of the
// character, in hexadecimal); with Quotes::kEscape the quotes ' and " do too, so
// that a field printed between quotes cannot end early. Everything else, the
// backslash included, stays as it is. The result is well-formed UTF-8 and holds no
// line break, so text read from a file or a file name cannot start a line of its
// own nor move a terminal's cursor. A byte of a file name that PathToUtf8 wrote as
// U+100000 plus its value is written as that byte's "\xHH".
std::string EscapedText(std::string_view text, Quotes quotes = Quotes::kKeep);

}  // namespace base
