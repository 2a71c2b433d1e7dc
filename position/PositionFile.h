// Zelvanto — position files: 81 piece picture names, one per line.
#pragma once

#include "base/Result.h"

#include <string>
#include <vector>

inline constexpr size_t kMaxPositionLineBytes = 64 * 1024;

enum class PositionEncoding { Utf8, Cp932 };

// Decodes a position file's bytes into exactly 81 names (row-major). Lines
// end at LF; a CR directly before the LF is dropped, a lone CR stays in the
// name. A 0x1A byte ends the text; a last line without an ending counts;
// missing lines give empty names and lines after the 81st are ignored. A
// text that is valid UTF-8 is taken as UTF-8, any other as CP932, keeping
// bytes that are not valid CP932 as they stand. Only the lines that are used
// count: a line after the 81st may be of any length or encoding. A line is
// too long when its name (without the line end) exceeds
// kMaxPositionLineBytes; then the result is LineTooLong, naming the first
// such line, and names are left untouched.
Result ParsePosition(const std::string& bytes, std::vector<std::string>& names);

// The bytes of a position file for these 81 names: each name, then CR LF.
// CP932 when every name survives the round trip through it and the result
// could not be mistaken for UTF-8; UTF-8 otherwise. A byte that is not UTF-8
// (one a CP932 load kept as it stood) is written back unchanged. Missing
// names give empty lines and names past the 81st are left out.
std::string EncodePosition(const std::vector<std::string>& names, PositionEncoding* used = nullptr);

// Reads the whole file and decodes it; the names are only touched on success.
// Fails for a missing or unreadable file, a directory, a FIFO or a device, a
// read error, and a line longer than 64 KiB (LineTooLong, naming the line).
// Reads no further than the 81st line, so a huge file is fine when its first
// 81 lines are. A failure names path.
Result ReadPositionFile(const std::string& path, std::vector<std::string>& names);

// Writes atomically (see ReplaceFileAtomically); on any failure the old file
// is left as it was. A name that could not be read back whole (one holding a
// line feed or 0x1A, or longer than a line may be) fails with NameUnreadable,
// naming its line, before anything is written.
Result WritePositionFile(const std::string& path, const std::vector<std::string>& names);
