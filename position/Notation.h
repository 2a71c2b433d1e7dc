// Zelvanto — which notation a text is in, and reading it with the reader
// for that notation.
#pragma once

#include "base/Expected.h"
#include "base/Result.h"
#include "position/PieceMap.h"
#include "position/Record.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvanto {

enum class Notation { Sfen, Bod, Kif, Csa, Ki2, Jkf, Layout };

// "SFEN", "BOD", "KIF", "CSA", "KI2", "JKF", "layout".
const char* NotationName(Notation notation);

// The notation a file name's extension gives, in any letter case: .sfen and
// .usi, .bod, .kif and .kifu, .csa, .ki2, .jkf. Nothing for any other (.txt,
// none).
std::optional<Notation> NotationFromExtension(std::string_view fileName);

// The notation of a decoded text by what it holds, trying in this order:
//  - '{' first and a JSON object with header and moves → JKF;
//  - a first line starting "sfen" or "position", or an SFEN board → SFEN;
//  - a KIF move line ("1 ７六歩(77)") → KIF, whatever header or diagram
//    stands before it;
//  - a KI2 move line (▲７六歩, with no origin) → KI2, likewise;
//  - a hand line (先手の持駒, 後手の持駒, 上手の持駒, 下手の持駒) or a
//    "+---" frame → BOD;
//  - 手合割 or 開始日時 → KIF;
//  - a line starting PI, P1 (a row), V2 or V3, or CSA's encoding line
//    ('CSA encoding=…) → CSA;
//  - anything else → the 81-line layout.
Notation RecognizeNotation(std::string_view text);

// What a text turned out to be: a record for every notation but the
// layout, whose 81 names are kept as read (they need a piece map to become
// a position; see LayoutRecord).
struct NotationInput {
    Notation notation = Notation::Layout;
    Record record;
    std::vector<std::string> names;

    // How many moves lead to the last position: a layout is one position,
    // without moves, whatever its record holds.
    size_t moveCount() const { return notation == Notation::Layout ? 0 : record.moveCount(); }
};

// Reads text given as bytes: by the extension of fileName when it has one
// of the notations', else by content (fileName may be empty or "-"). The
// byte-order-mark rule applies to every notation; .kifu is UTF-8, the others
// UTF-8 when marked, declared or valid, else CP932. The layout is read as
// ParsePosition reads it, from the bytes as given: so is any text that no
// extension calls a notation and that the byte-order-mark rule refuses (a
// NUL byte after the 81st line, say), since the layout has rules of its own
// for those. Failures are Invalid (naming the line) or the layout's own
// (LineTooLong, Utf16, NulByte).
Expected<NotationInput> ReadNotation(std::string_view bytes, std::string_view fileName);

// The notation ReadNotation reads bytes as, without reading it: fileName's
// extension's, else the one the content holds; Layout for bytes it reads by
// the layout's rules, those the byte-order-mark rule refuses among them when
// no extension calls them a notation. A window that reads layouts by rules
// of their own asks this first.
Notation NotationOfBytes(std::string_view bytes, std::string_view fileName);

// The most bytes a notation file may hold; a layout file may hold more, as
// only its first 81 lines are read.
inline constexpr size_t kMaxNotationBytes = 16 * 1024 * 1024;

// Reads the file at path once, then as ReadNotation, naming path in a
// failure. A regular file only (see ReadRegularFile). A file larger than a
// notation may be that no extension calls a notation is read as a layout,
// from its first kMaxNotationBytes, which hold its 81 lines when it has
// any that can be read.
Expected<NotationInput> ReadNotationFile(const std::string& path);

// The 81 picture names of the position after move moves of input (move at
// most input.moveCount()): a layout's names as they were read, a
// notation's through map. Fails with the map's own failure when a notation
// needs a map that could not be read, and with Invalid from
// PieceMap::toNames when it lacks a picture.
Expected<std::vector<std::string>> BoardNames(const NotationInput& input, size_t move, const Expected<PieceMap>& map);

} // namespace zelvanto
