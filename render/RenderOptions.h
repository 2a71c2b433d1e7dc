// Zelvanto — zelvanto-render's command line: what it asks for, read without
// acting on it, so that the program decides how to end and a test can read
// any command line in process.
#pragma once

#include "pipeline/DiagramOptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvanto {

// What becomes of each position: a diagram, or its text in a notation on
// standard output (--to).
enum class RenderTo { Diagram, Sfen, Bod, Layout };

struct RenderOptions {
    // What every diagram of the run shows. Its dir (--dir, ending in '/';
    // empty: the program's own folder) is also where numbered diagrams go,
    // and its move is --move.
    DiagramOptions diagram;
    std::string set; // --set: a set folder under sets/ beside the program, instead of --dir
    std::string output; // -o; empty for numbered names; with allMoves a pattern (see NumberedName)
    bool force = false;
    bool strict = false; // a piece picture that cannot be drawn fails its position
    std::vector<std::string> files; // "-" is standard input
    std::vector<std::string> sfens; // --sfen, each a position of its own, taken before the files
    bool allMoves = false;
    RenderTo to = RenderTo::Diagram;
    bool widthGiven = false; // --size
    std::optional<DiagramFormat> formatGiven; // --format
    // The date a PDF is given (SOURCE_DATE_EPOCH's seconds), or none.
    std::optional<std::int64_t> sourceDate;
};

struct ParsedArguments {
    enum class Request {
        Render, // options holds what to do
        Help, // show RenderUsage() and end
        Version, // show the version and end
        UsageError, // message says what is wrong with the command line
    };
    Request request = Request::Render;
    RenderOptions options;
    std::string message;
};

// Reads the arguments after the program's name. Options and files may come
// in any order; "--" ends the options and "-" alone is a file. A long option
// takes its value as "--name value" or "--name=value", -o also as "-oFILE".
// Every argument is kept byte for byte, whatever its encoding. Reading stops
// at the first thing that is wrong, or at a request for help or the version.
ParsedArguments ParseRenderArguments(const std::vector<std::string>& args);

// Whether "--NAME" is one of the renderer's long options and, when it is,
// whether it takes a value: so that another way of asking for a diagram (a
// web query) can name the renderer's options without a list of its own.
std::optional<bool> RenderOptionTakesValue(std::string_view longName);

// Whether pattern holds exactly one printf-style integer field (%d or %i,
// with flags from "-+ #0" and a width of at most two digits) and otherwise
// only text and "%%": what -o must be with --all-moves, and what printf can
// be given safely.
bool IsOutputPattern(const std::string& pattern);
// The name pattern gives for a move number, as printf writes it; the
// pattern must be one that IsOutputPattern accepts.
std::string NumberedName(const std::string& pattern, int number);

// The text --help shows, one paragraph per option.
std::string RenderUsage();

} // namespace zelvanto
