// Zelvanto — recognising a notation and reading it.
#include "position/Notation.h"

#include "base/AppDir.h"
#include "base/SafeFile.h"
#include "position/Bod.h"
#include "position/Csa.h"
#include "position/Jkf.h"
#include "position/Ki2.h"
#include "position/Kif.h"
#include "position/NotationText.h"
#include "position/PositionFile.h"
#include "position/Sfen.h"

#include <algorithm>
#include <cctype>

namespace zelvanto {

namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The first word of a line is w, followed by a blank or nothing.
bool StartsWithWord(std::string_view line, std::string_view word)
{
    return line.starts_with(word) &&
        (line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == '\t');
}

// Nine ranks of SFEN board characters separated by eight slashes, then a
// blank or the end of the line.
bool IsSfenBoard(std::string_view line)
{
    const size_t end = std::min(line.find(' '), line.find('\t'));
    const std::string_view board = line.substr(0, end);
    if (std::count(board.begin(), board.end(), '/') != kBoardSize - 1)
        return false;
    return std::all_of(board.begin(), board.end(), [](char c) {
        return c == '/' || c == '+' || (c >= '1' && c <= '9') ||
            std::string_view("KRBGSNLPkrbgsnlp").find(c) != std::string_view::npos;
    });
}

// A square as KIF and KI2 write it (７六) or 同.
bool StartsWithJapaneseSquare(std::string_view text)
{
    if (text.starts_with("同"))
        return true;
    return FullWidthDigit(TakeChar(text)) != 0 && KanjiDigit(TakeChar(text)) != 0;
}

// "   1 ７六歩(77)", "  12 同　歩(23)", "  87 投了", "   1 ▲７六歩(77)".
bool IsKifMoveLine(std::string_view line)
{
    std::string_view rest = TrimLeadingBlanks(line);
    size_t digits = 0;
    while (digits < rest.size() && IsAsciiDigit(rest[digits]))
        ++digits;
    if (digits == 0 || digits == rest.size())
        return false;
    rest.remove_prefix(digits);
    std::string_view probe = rest;
    if (!IsBlank(TakeChar(probe)))
        return false;
    rest = TrimLeadingBlanks(rest);
    if (TakePrefix(rest, "▲") || TakePrefix(rest, "△") || TakePrefix(rest, "☗") || TakePrefix(rest, "☖"))
        rest = TrimLeadingBlanks(rest);
    return StartsWithJapaneseSquare(rest) || rest.starts_with("投了") || rest.starts_with("中断");
}

// CSA's version line, its encoding line, PI, or a row P1 (its first square:
// " * ", "+..", "-..").
bool IsCsaLine(std::string_view line)
{
    if (line.starts_with("'CSA encoding="))
        return true;
    if (line.starts_with("V3"))
        return line.size() == 2 || (line.size() > 3 && line[2] == '.' && IsAsciiDigit(line[3]));
    if (line.starts_with("PI"))
        return line.size() == 2 || IsAsciiDigit(line[2]);
    if (line.starts_with("P1"))
        return line.size() > 2 && (line[2] == ' ' || line[2] == '+' || line[2] == '-');
    if (line.starts_with("V2"))
        return line.size() == 2 || (line.size() > 3 && line[2] == '.' && IsAsciiDigit(line[3]));
    return false;
}

bool IsBodLine(std::string_view line)
{
    for (const std::string_view hand : {"先手の持駒", "後手の持駒", "上手の持駒", "下手の持駒"})
        if (line.find(hand) != std::string_view::npos)
            return true;
    return TrimLeadingBlanks(line).starts_with("+---");
}

bool IsKifHeaderLine(std::string_view line)
{
    const std::string_view trimmed = TrimLeadingBlanks(line);
    return trimmed.starts_with("手合割") || trimmed.starts_with("開始日時");
}

Expected<NotationInput> ReadLayout(std::string_view bytes)
{
    Expected<std::vector<std::string>> names = ParsePosition(bytes);
    if (!names.ok())
        return names.result();
    NotationInput read;
    read.notation = Notation::Layout;
    read.names = std::move(*names);
    return read;
}

// Refusals of the byte-order-mark rule that the layout answers by rules of
// its own.
bool LayoutHasOwnRule(const Result& refused)
{
    return refused.code() == Result::Code::Utf16 || refused.code() == Result::Code::NulByte;
}

} // namespace

const char* NotationName(Notation notation)
{
    switch (notation) {
    case Notation::Sfen:
        return "SFEN";
    case Notation::Bod:
        return "BOD";
    case Notation::Kif:
        return "KIF";
    case Notation::Csa:
        return "CSA";
    case Notation::Ki2:
        return "KI2";
    case Notation::Jkf:
        return "JKF";
    case Notation::Layout:
        break;
    }
    return "layout";
}

std::optional<Notation> NotationFromExtension(std::string_view fileName)
{
    const std::string name = FileNamePart(std::string(fileName));
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return std::nullopt;
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "sfen" || extension == "usi")
        return Notation::Sfen;
    if (extension == "bod")
        return Notation::Bod;
    if (extension == "kif" || extension == "kifu")
        return Notation::Kif;
    if (extension == "csa")
        return Notation::Csa;
    if (extension == "ki2")
        return Notation::Ki2;
    if (extension == "jkf")
        return Notation::Jkf;
    return std::nullopt;
}

Notation RecognizeNotation(std::string_view text)
{
    if (IsJkfText(text))
        return Notation::Jkf;
    // One pass over the lines for every cue at once: a text may hold
    // millions of lines, and a cue anywhere counts.
    bool firstLineSeen = false;
    bool kifMoves = false;
    bool bod = false;
    bool kifHeader = false;
    bool csa = false;
    bool ki2 = false;
    for (const TextLine& line : TextLines(text)) {
        if (line.text.empty())
            continue; // no cue, and quickly passed over: a text may be little else
        if (!firstLineSeen) {
            const std::string_view first = TrimBlanks(line.text);
            if (!first.empty()) {
                if (StartsWithWord(first, "sfen") || StartsWithWord(first, "position") || IsSfenBoard(first))
                    return Notation::Sfen;
                firstLineSeen = true;
            }
        }
        kifMoves = kifMoves || IsKifMoveLine(line.text);
        bod = bod || IsBodLine(line.text);
        kifHeader = kifHeader || IsKifHeaderLine(line.text);
        csa = csa || IsCsaLine(line.text);
        ki2 = ki2 || IsKi2MoveLine(line.text);
    }
    // Moves decide between the records that share a header and may start
    // from a diagram; a diagram or a header alone, between the rest.
    if (kifMoves)
        return Notation::Kif;
    if (ki2)
        return Notation::Ki2;
    if (bod)
        return Notation::Bod;
    if (kifHeader)
        return Notation::Kif;
    if (csa)
        return Notation::Csa;
    return Notation::Layout;
}

namespace {

// The decoding ReadNotation reads bytes with: .kifu is UTF-8, the others
// detected.
Expected<DecodedText> DecodeFor(std::string_view bytes, std::string_view fileName, std::optional<Notation> byExtension)
{
    const std::string_view extension = fileName.substr(std::min(fileName.size(), fileName.rfind('.') + 1));
    const bool kifu = byExtension == Notation::Kif && extension.size() == 4; // .kifu, in any case
    return DecodeNotationText(bytes, kifu ? TextEncoding::Utf8 : TextEncoding::Detect);
}

// The notation of bytes that passed the byte-order-mark rule, decoded as
// text when they could be.
Notation ChooseNotation(std::optional<Notation> byExtension, const MarkedText& unmarked,
                        const Expected<DecodedText>& text)
{
    if (byExtension)
        return *byExtension;
    if (text.ok())
        return RecognizeNotation(text->text());
    // Not text in any encoding a notation is written in: a layout, whose
    // reader keeps such bytes, unless the cues that need no decoding (sfen,
    // PI, P1, V2) say otherwise.
    const std::string_view raw = unmarked.text.substr(0, unmarked.text.find('\x1a'));
    const Notation notation = RecognizeNotation(raw);
    return notation == Notation::Sfen || notation == Notation::Csa ? notation : Notation::Layout;
}

} // namespace

Notation NotationOfBytes(std::string_view bytes, std::string_view fileName)
{
    const std::optional<Notation> byExtension = NotationFromExtension(fileName);
    const Expected<MarkedText> unmarked = ApplyByteOrderMarkRule(bytes);
    if (!unmarked.ok())
        return byExtension.value_or(Notation::Layout);
    return ChooseNotation(byExtension, *unmarked, DecodeFor(bytes, fileName, byExtension));
}

Expected<NotationInput> ReadNotation(std::string_view bytes, std::string_view fileName)
{
    const std::optional<Notation> byExtension = NotationFromExtension(fileName);
    const Expected<MarkedText> unmarked = ApplyByteOrderMarkRule(bytes);
    if (!unmarked.ok()) {
        if (!byExtension && LayoutHasOwnRule(unmarked.result()))
            return ReadLayout(bytes);
        return unmarked.result();
    }

    const Expected<DecodedText> text = DecodeFor(bytes, fileName, byExtension);
    const Notation notation = ChooseNotation(byExtension, *unmarked, text);
    if (notation == Notation::Layout)
        return ReadLayout(bytes);
    if (!text.ok())
        return text.result();

    Expected<Record> record = Result::Invalid("no notation");
    switch (notation) {
    case Notation::Sfen:
        record = ReadSfen(text->text());
        break;
    case Notation::Bod:
        record = ReadBod(text->text());
        break;
    case Notation::Kif:
        record = ReadKif(text->text());
        break;
    case Notation::Csa:
        record = ReadCsa(text->text());
        break;
    case Notation::Ki2:
        record = ReadKi2(text->text());
        break;
    case Notation::Jkf:
        record = ReadJkf(text->text());
        break;
    case Notation::Layout:
        break;
    }
    if (!record.ok())
        return record.result();
    NotationInput read;
    read.notation = notation;
    read.record = std::move(*record);
    return read;
}

Expected<NotationInput> ReadNotationFile(const std::string& path)
{
    // Read once, a block at a time, and no further than a notation may go:
    // what lies beyond can only be the rest of a layout, which is read no
    // further than its 81st line.
    const Expected<OpenedFile> file = OpenRegularFile(path);
    if (!file.ok())
        return file.result();
    const bool notationByName = NotationFromExtension(path).has_value();
    if (notationByName && static_cast<size_t>(file->status.st_size) > kMaxNotationBytes)
        return Result::Failure(Result::Code::TooLarge, path);
    // Room for the whole file at once: grown a block at a time, the string
    // would double, and for a moment hold its old bytes and twice as many.
    // A larger file is read to the bound and one read block past it.
    std::string bytes;
    bytes.reserve(std::min(static_cast<size_t>(file->status.st_size), kMaxNotationBytes + kReadBlockBytes) + 1);
    bool whole = false;
    while (bytes.size() <= kMaxNotationBytes) {
        const Expected<size_t> n = ReadMore(file->fd.get(), bytes);
        if (!n.ok())
            return n.result().setPath(path);
        if (*n == 0) {
            whole = true;
            break;
        }
    }
    if (!whole && notationByName)
        return Result::Failure(Result::Code::TooLarge, path);
    Expected<NotationInput> read = whole ? ReadNotation(bytes, path) : ReadLayout(bytes);
    if (!read.ok())
        read.failure().setPath(path);
    return read;
}

Expected<std::vector<std::string>> BoardNames(const NotationInput& input, size_t move, const Expected<PieceMap>& map)
{
    if (input.notation == Notation::Layout)
        return input.names;
    if (!map.ok())
        return map.result();
    return map->toNames(input.record.after(move));
}

} // namespace zelvanto
