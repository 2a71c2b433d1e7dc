// Zelvanto — what the bytes of a text file say about how to read it, the
// same for every reader of text: byte-order marks and NUL bytes.
#pragma once

#include "base/Result.h"

#include <string_view>

// How a text file's first bytes name its encoding.
enum class TextMark {
    None, // no mark: the reader decides from the bytes themselves
    Utf8, // EF BB BF: UTF-8, whatever the rest looks like
};

// Looks at the start of a text file. A UTF-8 byte-order mark (Windows
// Notepad writes one) is dropped from text and reported in mark: such a
// file is UTF-8, and a byte in it that is not valid UTF-8 is kept as it
// stands. A UTF-16 mark (FF FE or FE FF; UTF-32 starts the same way) fails
// with Utf16 and leaves text alone: read as bytes it would give only
// garbage names.
Result TakeTextMark(std::string_view& text, TextMark& mark);

// NulByte naming lineNumber (1-based) when line holds a NUL byte. Text in
// UTF-8 or Shift_JIS never does; UTF-16 written without its mark does in
// almost every character, so such a file is refused rather than read as
// garbage.
Result RefuseNulByte(std::string_view line, int lineNumber);

// Whether a file starting with these bytes would be taken for a marked one
// (UTF-8 or UTF-16): a writer must not start a file so, or the text read
// back would differ from the text written.
bool StartsWithTextMark(std::string_view bytes);
