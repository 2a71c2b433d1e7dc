// Zelvanto — zelvanto-render's command line.
//
// A small parser of our own rather than QCommandLineParser: that one takes
// its arguments as QStrings, so a file name that is not valid UTF-8 would not
// reach the system as the bytes the user typed, and its messages and its
// reading of "-oFILE" and "--flag=value" are not ours to choose.
#include "render/RenderOptions.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

namespace zelvanto {

namespace {

// One option: its names, whether it takes a value, what --help says of it,
// and what it does. A handler returns the usage error it finds, or "".
struct OptionRow {
    std::vector<std::string_view> names;
    bool takesValue = false;
    const char* help; // its lines in --help, each ending in '\n'
    std::string (*apply)(ParsedArguments& parsed, const std::string& value);
};

// How many printf integer fields pattern holds, or nothing when it holds a
// '%' that starts no field we take (a lone %, %s, %n, a precision, a length
// such as %ld).
std::optional<int> CountNumberFields(const std::string& pattern)
{
    int fields = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%')
            continue;
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            ++i;
            continue;
        }
        ++i;
        while (i < pattern.size() && std::string_view("-+ #0").find(pattern[i]) != std::string_view::npos)
            ++i;
        const size_t widthBegin = i;
        while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9')
            ++i;
        if (i - widthBegin > 2 || i >= pattern.size() || (pattern[i] != 'd' && pattern[i] != 'i'))
            return std::nullopt;
        ++fields;
    }
    return fields;
}

// In the order --help lists them.
const std::vector<OptionRow>& Options()
{
    static const std::vector<OptionRow> rows = {
        {{"--dir"},
         true,
         "  --dir DIR   take board.png and image/ from DIR and write the diagrams\n"
         "              there (default: the folder this program is in)\n",
         [](ParsedArguments& parsed, const std::string& value) -> std::string {
             if (value.empty())
                 return "option '--dir' needs a folder";
             parsed.options.diagram.dir = value.back() == '/' ? value : value + '/';
             return {};
         }},
        {{"--set"},
         true,
         "  --set NAME  take the set in sets/NAME beside this program (as --dir would),\n"
         "              for example --set wood\n",
         [](ParsedArguments& parsed, const std::string& value) -> std::string {
             if (value.empty() || value == "." || value == ".." || value.find('/') != std::string::npos ||
                 value.find('\0') != std::string::npos)
                 return "invalid set name '" + value + "' (the name of a folder in sets/)";
             parsed.options.set = value;
             return {};
         }},
        {{"-o", "--output"},
         true,
         "  -o FILE     write the diagram of the one position FILE to this path\n",
         [](ParsedArguments& parsed, const std::string& value) -> std::string {
             if (value.empty())
                 return "option '-o' needs a file name";
             parsed.options.output = value;
             return {};
         }},
        {{"--force"},
         false,
         "  --force     with -o, replace FILE when it already exists\n",
         [](ParsedArguments& parsed, const std::string&) -> std::string {
             parsed.options.force = true;
             return {};
         }},
        {{"--scale"},
         true,
         "  --scale N   enlarge the diagram N times, N from 1 to 8 (default 1);\n"
         "              every pixel becomes an N x N square, without smoothing\n",
         [](ParsedArguments& parsed, const std::string& value) -> std::string {
             const std::optional<int> scale = ParseScale(value);
             if (!scale)
                 return "invalid scale '" + value + "' (a whole number from 1 to 8)";
             parsed.options.diagram.scale = *scale;
             return {};
         }},
        {{"--style"},
         true,
         "  --style pictures|book\n"
         "              pictures: compose the set's board and piece pictures (the\n"
         "              default); book: draw the diagram as shogi books print it,\n"
         "              at any size, as PNG, SVG or PDF\n",
         [](ParsedArguments& parsed, const std::string& value) -> std::string {
             if (value == "pictures")
                 parsed.options.diagram.style = DiagramStyle::Pictures;
             else if (value == "book")
                 parsed.options.diagram.style = DiagramStyle::Book;
             else
                 return "invalid style '" + value + "' (pictures or book)";
             return {};
         }},
        {{"--size"},
         true,
         "  --size PX   with --style book, the diagram's width in pixels, from 100 to\n"
         "              8192 (default 800); its height follows\n",
         [](ParsedArguments& parsed, const std::string& value) -> std::string {
             const std::optional<int> width = ParseWidth(value);
             if (!width)
                 return "invalid size '" + value + "' (a whole number of pixels from " + std::to_string(kMinBookWidth) +
                     " to " + std::to_string(kMaxBookWidth) + ")";
             parsed.options.diagram.width = *width;
             parsed.options.widthGiven = true;
             return {};
         }},
        {{"--format"},
         true,
         "  --format png|svg|pdf\n"
         "              the file to write (default: from -o's extension, else png);\n"
         "              svg and pdf need --style book\n",
         [](ParsedArguments& parsed, const std::string& value) -> std::string {
             const std::optional<DiagramFormat> format = ParseFormat(value);
             if (!format)
                 return "invalid format '" + value + "' (png, svg or pdf)";
             parsed.options.formatGiven = format;
             return {};
         }},
        {{"--white-king-ou"},
         false,
         "  --white-king-ou\n"
         "              with --style book, draw 後手's king as 王 (default: both 玉)\n",
         [](ParsedArguments& parsed, const std::string&) -> std::string {
             parsed.options.diagram.secondKingOu = true;
             return {};
         }},
        {{"--sfen"},
         true,
         "  --sfen TEXT draw the position TEXT: SFEN, or a USI command such as\n"
         "              'position startpos moves 7g7f 3c3d' (may be given more than\n"
         "              once; these come before the files)\n",
         [](ParsedArguments& parsed, const std::string& value) -> std::string {
             if (value.empty())
                 return "option '--sfen' needs a position";
             parsed.options.sfens.push_back(value);
             return {};
         }},
        {{"--move"},
         true,
         "  --move N    draw the position after N moves of a game record or move list:\n"
         "              0 is the start (default: after the last move); an input of\n"
         "              fewer moves fails alone, and the others are still drawn\n",
         [](ParsedArguments& parsed, const std::string& value) -> std::string {
             const Expected<std::size_t> move = ParseMoveNumber(value);
             if (!move.ok())
                 return "invalid move number '" + value + "' (" + move.result().what() + ")";
             parsed.options.diagram.move = *move;
             return {};
         }},
        {{"--all-moves"},
         false,
         "  --all-moves draw every position of a record, from the start to the last\n"
         "              move; with -o, FILE holds one number field that the move\n"
         "              number fills, as in -o game-%03d.png\n",
         [](ParsedArguments& parsed, const std::string&) -> std::string {
             parsed.options.allMoves = true;
             return {};
         }},
        {{"--blend"},
         false,
         "  --blend     lay the pieces over the board by their transparency instead\n"
         "              of copying their pixels\n",
         [](ParsedArguments& parsed, const std::string&) -> std::string {
             parsed.options.diagram.blend = true;
             return {};
         }},
        {{"--flip"},
         false,
         "  --flip      draw the board as 後手 sees it, with board-flipped.png when\n"
         "              it stands beside board.png\n",
         [](ParsedArguments& parsed, const std::string&) -> std::string {
             parsed.options.diagram.flip = true;
             return {};
         }},
        {{"--mark"},
         true,
         "  --mark SQUARES\n"
         "              highlight squares given by file and rank, as in --mark 76,55\n"
         "              (with mark.png when it stands beside board.png)\n",
         [](ParsedArguments& parsed, const std::string& value) -> std::string {
             if (value.empty())
                 return "option '--mark' needs a square";
             const Expected<std::vector<int>> squares = ParseSquares(value);
             if (!squares.ok())
                 return "invalid square '" + squares.result().what() +
                     "' for --mark (file and rank digits 1 to 9, as in 76,55)";
             std::vector<int>& marks = parsed.options.diagram.marks;
             marks.insert(marks.end(), squares->begin(), squares->end());
             return {};
         }},
        {{"--mark-colour"},
         true,
         "  --mark-colour #RRGGBB|#RRGGBBAA\n"
         "              the tint of highlighted squares (default #FFD00066; without\n"
         "              AA the alpha stays 66)\n",
         [](ParsedArguments& parsed, const std::string& value) -> std::string {
             const std::optional<std::uint32_t> argb = ParseColour(value);
             if (!argb)
                 return "invalid colour '" + value + "' for --mark-colour (#RRGGBB or #RRGGBBAA)";
             parsed.options.diagram.markColour = *argb;
             return {};
         }},
        {{"--last-move"},
         false,
         "  --last-move highlight the squares the last move left and reached\n",
         [](ParsedArguments& parsed, const std::string&) -> std::string {
             parsed.options.diagram.lastMove = true;
             return {};
         }},
        {{"--map"},
         true,
         "  --map FILE  the piece map that ties piece codes to pictures (default:\n"
         "              pieces.map in the folder of board.png)\n",
         [](ParsedArguments& parsed, const std::string& value) -> std::string {
             if (value.empty())
                 return "option '--map' needs a file name";
             parsed.options.diagram.map = value;
             return {};
         }},
        {{"--to"},
         true,
         "  --to sfen|bod|layout\n"
         "              print each position in that notation on standard output\n"
         "              instead of drawing it (the layout as UTF-8 with LF)\n",
         [](ParsedArguments& parsed, const std::string& value) -> std::string {
             if (value == "sfen")
                 parsed.options.to = RenderTo::Sfen;
             else if (value == "bod")
                 parsed.options.to = RenderTo::Bod;
             else if (value == "layout")
                 parsed.options.to = RenderTo::Layout;
             else
                 return "invalid notation '" + value + "' for --to (sfen, bod or layout)";
             return {};
         }},
        {{"--strict"},
         false,
         "  --strict    fail a position when a piece picture it names cannot be\n"
         "              drawn, instead of warning and writing the diagram without it\n",
         [](ParsedArguments& parsed, const std::string&) -> std::string {
             parsed.options.strict = true;
             return {};
         }},
        // The sheet around the board.
        {{"--hands"},
         false,
         "  --hands     draw the hands beside the board: 先手's right, 後手's left\n",
         [](ParsedArguments& parsed, const std::string&) -> std::string {
             parsed.options.diagram.hands = true;
             return {};
         }},
        {{"--hands-black"},
         false,
         "  --hands-black\n"
         "              draw 先手's hand alone, as tsume problems show it\n",
         [](ParsedArguments& parsed, const std::string&) -> std::string {
             parsed.options.diagram.handsBlack = true;
             return {};
         }},
        {{"--black"},
         true,
         "  --black NAME\n"
         "              先手's name (default: the record's; '' for none)\n",
         [](ParsedArguments& parsed, const std::string& value) -> std::string {
             parsed.options.diagram.black = value;
             return {};
         }},
        {{"--white"},
         true,
         "  --white NAME\n"
         "              後手's name (default: the record's; '' for none)\n",
         [](ParsedArguments& parsed, const std::string& value) -> std::string {
             parsed.options.diagram.white = value;
             return {};
         }},
        {{"--title"},
         true,
         "  --title TEXT\n"
         "              a title above the diagram\n",
         [](ParsedArguments& parsed, const std::string& value) -> std::string {
             if (value.empty())
                 return "option '--title' needs a text";
             parsed.options.diagram.title = value;
             return {};
         }},
        {{"--caption"},
         true,
         "  --caption TEXT\n"
         "              the line under the board\n",
         [](ParsedArguments& parsed, const std::string& value) -> std::string {
             if (value.empty())
                 return "option '--caption' needs a text";
             parsed.options.diagram.caption = value;
             return {};
         }},
        {{"--caption-auto"},
         false,
         "  --caption-auto\n"
         "              the move count and the last move under the board, with\n"
         "              the words that tell its piece from another:\n"
         "              '４０手目 ▲５二金右 まで'\n",
         [](ParsedArguments& parsed, const std::string&) -> std::string {
             parsed.options.diagram.captionAuto = true;
             return {};
         }},
        {{"-h", "--help"},
         false,
         "  -h, --help  show this help and exit\n",
         [](ParsedArguments& parsed, const std::string&) -> std::string {
             parsed.request = ParsedArguments::Request::Help;
             return {};
         }},
        {{"--version"},
         false,
         "  --version   show the version and exit\n",
         [](ParsedArguments& parsed, const std::string&) -> std::string {
             parsed.request = ParsedArguments::Request::Version;
             return {};
         }},
    };
    return rows;
}

const OptionRow* FindOption(std::string_view name)
{
    for (const OptionRow& row : Options())
        for (const std::string_view known : row.names)
            if (known == name)
                return &row;
    return nullptr;
}

} // namespace

ParsedArguments ParseRenderArguments(const std::vector<std::string>& args)
{
    ParsedArguments parsed;
    const auto usageError = [&parsed](std::string message) {
        parsed.request = ParsedArguments::Request::UsageError;
        parsed.message = std::move(message);
        return parsed;
    };
    RenderOptions& options = parsed.options;
    bool onlyFiles = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (onlyFiles || arg.size() < 2 || arg[0] != '-') {
            options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        std::string name = arg;
        std::string value;
        bool inlineValue = false;
        const OptionRow* row = nullptr;
        if (arg.starts_with("--")) {
            const size_t equals = arg.find('=');
            if (equals != std::string::npos) {
                name = arg.substr(0, equals);
                value = arg.substr(equals + 1);
                inlineValue = true;
            }
            row = FindOption(name);
        } else if (row = FindOption(arg); !row) {
            // A short option with its value joined on: "-oFILE".
            row = FindOption(std::string_view(arg).substr(0, 2));
            if (row && row->takesValue) {
                name = arg.substr(0, 2);
                value = arg.substr(2);
                inlineValue = true;
            } else {
                row = nullptr;
            }
        }
        if (!row || (inlineValue && !row->takesValue))
            return usageError("unknown option '" + arg + "'");
        if (row->takesValue && !inlineValue) {
            if (i + 1 >= args.size())
                return usageError("option '" + name + "' needs a value");
            value = args[++i];
        }
        if (std::string error = row->apply(parsed, value); !error.empty())
            return usageError(std::move(error));
        // Help and the version are shown whatever follows them.
        if (parsed.request != ParsedArguments::Request::Render)
            return parsed;
    }
    DiagramOptions& diagram = options.diagram;
    if (!options.set.empty() && !diagram.dir.empty())
        return usageError("--set and --dir cannot be used together");
    const size_t inputs = options.files.size() + options.sfens.size();
    if (inputs == 0)
        return usageError("no position file given");
    if (std::count(options.files.begin(), options.files.end(), "-") > 1)
        return usageError("standard input ('-') can be read only once");
    if (!options.output.empty() && inputs > 1)
        return usageError("-o takes exactly one position file, " + std::to_string(inputs) + " were given");
    if (options.force && options.output.empty())
        return usageError("--force only applies to -o");
    if (diagram.move && options.allMoves)
        return usageError("--move and --all-moves cannot be used together");
    if (options.to != RenderTo::Diagram && !options.output.empty())
        return usageError("-o does not apply to --to, which prints on standard output");
    if (diagram.markColour && diagram.marks.empty() && !diagram.lastMove)
        return usageError("--mark-colour only applies to --mark and --last-move");
    if (options.to != RenderTo::Diagram) {
        for (const auto& [given, name] :
             {std::pair{diagram.blend, "--blend"}, std::pair{diagram.flip, "--flip"},
              std::pair{!diagram.marks.empty(), "--mark"}, std::pair{diagram.lastMove, "--last-move"}})
            if (given)
                return usageError(std::string(name) + " does not apply to --to, which draws nothing");
    }
    if (options.allMoves && !options.output.empty() && !IsOutputPattern(options.output))
        return usageError("with --all-moves, -o needs a name with exactly one number field such as %03d, not '" +
                          options.output + "'");
    if (diagram.hands && diagram.handsBlack)
        return usageError("--hands and --hands-black cannot be used together");
    if (!diagram.caption.empty() && diagram.captionAuto)
        return usageError("--caption and --caption-auto cannot be used together");
    // The file: --format, or -o's extension, or PNG.
    const std::optional<DiagramFormat> named = FormatFromFileName(options.output);
    if (options.formatGiven && named && *named != *options.formatGiven)
        return usageError(std::string("-o names a .") + FormatExtension(*named) + " file, and --format asks for " +
                          FormatExtension(*options.formatGiven));
    diagram.format = options.formatGiven.value_or(named.value_or(DiagramFormat::Png));
    const bool book = diagram.style == DiagramStyle::Book;
    if (book && diagram.blend)
        return usageError("--blend does not apply to --style book, which draws its pieces");
    if (book && diagram.scale != 1)
        return usageError("--scale does not apply to --style book: --size sets its width");
    if (!book && options.widthGiven)
        return usageError("--size only applies to --style book (--scale enlarges a picture diagram)");
    if (!book && diagram.secondKingOu)
        return usageError("--white-king-ou only applies to --style book");
    if (!book && diagram.format != DiagramFormat::Png)
        return usageError(std::string(FormatExtension(diagram.format)) +
                          " is made of drawn diagrams alone: add --style book");
    if (options.to != RenderTo::Diagram) {
        for (const auto& [given, name] :
             {std::pair{book, "--style book"}, std::pair{options.formatGiven.has_value(), "--format"}})
            if (given)
                return usageError(std::string(name) + " does not apply to --to, which draws nothing");
    }
    if (options.to != RenderTo::Diagram) {
        for (const auto& [given, name] :
             {std::pair{diagram.hands, "--hands"}, std::pair{diagram.handsBlack, "--hands-black"},
              std::pair{diagram.black.has_value(), "--black"}, std::pair{diagram.white.has_value(), "--white"},
              std::pair{!diagram.title.empty(), "--title"}, std::pair{!diagram.caption.empty(), "--caption"},
              std::pair{diagram.captionAuto, "--caption-auto"}})
            if (given)
                return usageError(std::string(name) + " does not apply to --to, which draws nothing");
    }
    return parsed;
}

std::optional<bool> RenderOptionTakesValue(std::string_view longName)
{
    if (!longName.starts_with("--"))
        return std::nullopt;
    const OptionRow* row = FindOption(longName);
    if (!row)
        return std::nullopt;
    return row->takesValue;
}

bool IsOutputPattern(const std::string& pattern)
{
    // A NUL would end the format where the name goes on.
    return pattern.find('\0') == std::string::npos && CountNumberFields(pattern) == 1;
}

std::string NumberedName(const std::string& pattern, int number)
{
    // IsOutputPattern holds the pattern to one integer field and literal
    // text, which is exactly what printf can be given as a format.
    const int length = std::snprintf(nullptr, 0, pattern.c_str(), number);
    if (length < 0)
        return pattern;
    std::string name(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(name.data(), name.size(), pattern.c_str(), number);
    name.resize(static_cast<size_t>(length));
    return name;
}

std::string RenderUsage()
{
    std::string usage = "Usage: zelvanto-render [OPTION]... FILE...\n"
                        "Makes a PNG diagram of each shogi position FILE, exactly as the board\n"
                        "dialog's diagram button does, or one drawn as books print it (PNG, SVG\n"
                        "or PDF), and prints the path of every file made.\n"
                        "A FILE of - is standard input.\n"
                        "\n";
    for (const OptionRow& row : Options())
        usage += row.help;
    usage += "\n"
             "A FILE is read by its extension, or else by what it holds:\n"
             "  .sfen .usi  SFEN, or a USI command 'position startpos moves 7g7f ...'\n"
             "  .bod        the board diagram shogi GUIs copy, with its hand lines\n"
             "  .kif .kifu  a KIF game record, from 平手, a handicap or a BOD diagram\n"
             "  .ki2        a KI2 game record (▲７六歩 △３四歩 ...), started as KIF is;\n"
             "              each move's piece is found from how the pieces move and\n"
             "              the words that tell two apart (右 左 直 上 引 寄, 打)\n"
             "  .csa        a CSA record: PI or the rows P1-P9, then moves like +7776FU\n"
             "  .jkf        a JKF game record (JSON): a preset or a board, then moves\n"
             "  any other   the 81-line layout: one picture file name a square\n"
             "Every notation but the layout goes through the piece map (--map).\n"
             "Moves are replayed, not judged: nothing checks that a game is legal.\n"
             "\n"
             "Without -o each diagram takes the lowest free name vesk0000.png ...\n"
             "vesk9999.png (.svg, .pdf) in the output folder; an existing file is\n"
             "never replaced. A PDF is dated SOURCE_DATE_EPOCH when it is set, else\n"
             "not at all, so that its bytes depend on the position alone.\n"
             "A file that fails is reported and the others are still made. A piece\n"
             "picture that cannot be drawn is named in a warning.\n"
             "Exit status: 0 when every diagram was written, 1 when any was not,\n"
             "2 for a command line that cannot be used.\n";
    return usage;
}

} // namespace zelvanto
