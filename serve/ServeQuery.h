// Zelvanto — a web request's query read into the renderer's own options, so
// that the server draws exactly what zelvanto-render draws when asked the
// same thing. Reading a query touches no file and draws nothing: any
// thread, any bytes.
#pragma once

#include "base/Expected.h"
#include "render/RenderOptions.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvanto {

// The largest diagram, either side, that the server draws: a picture of
// 2048 × 2048 is 16 MiB in memory before it is encoded, and no page shows
// a position larger.
inline constexpr int kMaxServedSide = 2048;

// Which way a diagram is asked for.
enum class ServeEndpoint {
    Sfen, // GET /sfen: the parameters links to other diagram services carry
    Diagram, // GET /diagram: the renderer's options by name, the position in sfen
    DiagramPost, // POST /diagram: the same options, a record in the body
};

// A query's parameters in the order given: form data (a '+' is a space,
// %XX a byte), and with again unquoted, each name and value once more
// (%XX only), as links that were quoted twice expect. A '%' that starts no
// escape is a malformed query when strict, and kept as it stands when not.
// Fails with Invalid, what() saying what is wrong, for a malformed escape
// and for a name or value that is not UTF-8 or holds a NUL.
Expected<std::vector<std::pair<std::string, std::string>>> DecodeQuery(std::string_view query, bool again, bool strict);

// text fit for one line of a plain-text answer: each control character,
// and each byte that is not part of UTF-8, as '?'. The renderer's messages
// quote what they were given, and a query can give a line break (%0A).
std::string OneLine(std::string_view text);

// What a request asks to be drawn.
struct ServeRequest {
    // As the renderer reads them. A POST's one input is "-": the body,
    // read as the renderer reads its standard input.
    RenderOptions options;
    // What tells one drawing from another, the same for every way of
    // asking for the same drawing (the parameters' order, an option turned
    // off rather than left out, a /sfen parameter that is ignored); a
    // POST's body is not in it.
    std::string key;
};

// Reads the query of a request to endpoint. Fails with Invalid whose what()
// is the one line a 400 answer gives.
Expected<ServeRequest> ReadServeQuery(ServeEndpoint endpoint, std::string_view query);

} // namespace zelvanto
