// Zelvanto — zelvanto-render's command line.
//
// A small parser of our own rather than QCommandLineParser: that one takes
// its arguments as QStrings, so a file name that is not valid UTF-8 would not
// reach the system as the bytes the user typed, and its messages and its
// reading of "-oFILE" and "--flag=value" are not ours to choose.
#include "render/RenderOptions.h"

#include "diagram/Scale.h"

#include <string_view>

namespace {

// One option: its names, whether it takes a value, what --help says of it,
// and what it does. A handler returns the usage error it finds, or "".
struct OptionRow {
    std::vector<std::string_view> names;
    bool takesValue = false;
    const char* help; // its lines in --help, each ending in '\n'
    std::string (*apply)(ParsedArguments& parsed, const std::string& value);
};

bool ParseScale(const std::string& text, int& scale)
{
    // Only plain digits: "3x", " 3" or "+3" are more likely typing slips than
    // intentions, and strtol would quietly accept some of them.
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int value = std::stoi(text);
    if (value < kMinScale || value > kMaxScale)
        return false;
    scale = value;
    return true;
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
             parsed.options.dir = value.back() == '/' ? value : value + '/';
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
             if (!ParseScale(value, parsed.options.scale))
                 return "invalid scale '" + value + "' (a whole number from 1 to 8)";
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
    if (options.files.empty())
        return usageError("no position file given");
    if (!options.output.empty() && options.files.size() > 1)
        return usageError("-o takes exactly one position file, " + std::to_string(options.files.size()) +
                          " were given");
    if (options.force && options.output.empty())
        return usageError("--force only applies to -o");
    return parsed;
}

std::string RenderUsage()
{
    std::string usage = "Usage: zelvanto-render [OPTION]... FILE...\n"
                        "Makes a PNG diagram of each shogi position FILE, exactly as the board\n"
                        "dialog's diagram button does, and prints the path of every picture made.\n"
                        "\n";
    for (const OptionRow& row : Options())
        usage += row.help;
    usage += "\n"
             "Without -o each diagram takes the lowest free name vesk0000.png ...\n"
             "vesk9999.png in the output folder; an existing file is never replaced.\n"
             "A file that fails is reported and the others are still made. A piece\n"
             "picture that cannot be drawn is named in a warning.\n"
             "Exit status: 0 when every diagram was written, 1 when any was not,\n"
             "2 for a command line that cannot be used.\n";
    return usage;
}
