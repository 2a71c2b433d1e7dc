// Zelvanto — byte-order marks and NUL bytes in text files.
#include "base/TextDecoding.h"

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

} // namespace

Result TakeTextMark(std::string_view& text, TextMark& mark)
{
    mark = TextMark::None;
    if (StartsWith(text, kUtf16LittleEndianMark) || StartsWith(text, kUtf16BigEndianMark))
        return Result::Failure(Result::Code::Utf16);
    if (StartsWith(text, kUtf8Mark)) {
        text.remove_prefix(kUtf8Mark.size());
        mark = TextMark::Utf8;
    }
    return {};
}

Result RefuseNulByte(std::string_view line, int lineNumber)
{
    if (line.find('\0') != std::string_view::npos)
        return Result::Failure(Result::Code::NulByte, {}, lineNumber);
    return {};
}

bool StartsWithTextMark(std::string_view bytes)
{
    return StartsWith(bytes, kUtf8Mark) || StartsWith(bytes, kUtf16LittleEndianMark) ||
        StartsWith(bytes, kUtf16BigEndianMark);
}
