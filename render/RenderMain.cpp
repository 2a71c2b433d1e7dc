// Zelvanto — zelvanto-render: makes diagrams from position files without a
// display, for scripts, servers and whole folders of positions at once. Each
// file goes through the same reader, composer and writer as the dialog's
// buttons, so a position gives the same picture whichever way it is made.
#include "base/AppDir.h"
#include "base/Result.h"
#include "base/SafeFile.h"
#include "board/BoardGrid.h"
#include "diagram/Composer.h"
#include "diagram/DiagramWriter.h"
#include "diagram/Scale.h"
#include "position/PositionFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kProgram = "zelvanto-render";
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Every message is one line naming what it is about and, in brackets, why,
// so that a batch's failures can be told apart and grepped.
void Report(const std::string& subject, const std::string& what, const std::string& cause)
{
    std::fprintf(stderr, "%s: %s: %s (%s)\n", kProgram, subject.c_str(), what.c_str(), cause.c_str());
}

constexpr const char* kUsage = "Usage: zelvanto-render [OPTION]... FILE...\n"
                               "Makes a PNG diagram of each shogi position FILE, exactly as the board\n"
                               "dialog's diagram button does, and prints the path of every picture made.\n"
                               "\n"
                               "  --dir DIR   take board.png and image/ from DIR and write the diagrams\n"
                               "              there (default: the folder this program is in)\n"
                               "  -o FILE     write the diagram of the one position FILE to this path\n"
                               "  --force     with -o, replace FILE when it already exists\n"
                               "  --scale N   enlarge the diagram N times, N from 1 to 8 (default 1);\n"
                               "              every pixel becomes an N x N square, without smoothing\n"
                               "  -h, --help  show this help and exit\n"
                               "  --version   show the version and exit\n"
                               "\n"
                               "Without -o each diagram takes the lowest free name vesk0000.png ...\n"
                               "vesk9999.png in the output folder; an existing file is never replaced.\n"
                               "A file that fails is reported and the others are still made.\n"
                               "Exit status: 0 when every diagram was written, 1 when any was not,\n"
                               "2 for a command line that cannot be used.\n";

struct Options {
    std::string dir; // ends in '/' once set
    std::string output; // -o; empty for numbered names
    bool force = false;
    int scale = 1;
    std::vector<std::string> files;
};

[[noreturn]] void UsageError(const std::string& what)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram, what.c_str(), kProgram);
    std::exit(kExitUsage);
}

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

Options ParseArguments(int argc, char** argv)
{
    Options options;
    bool haveDir = false;
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options and files may come in any order; "--" ends the options, and
        // "-" alone is taken as a file name like any other.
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
        if (arg.starts_with("--")) {
            const size_t equals = arg.find('=');
            if (equals != std::string::npos) {
                name = arg.substr(0, equals);
                value = arg.substr(equals + 1);
                inlineValue = true;
            }
        } else if (arg.size() > 2 && arg.starts_with("-o")) {
            name = "-o";
            value = arg.substr(2);
            inlineValue = true;
        }
        const auto takeValue = [&]() {
            if (inlineValue)
                return;
            if (i + 1 >= argc)
                UsageError("option '" + name + "' needs a value");
            value = argv[++i];
        };
        if (name == "--help" || name == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(std::fflush(stdout) == 0 ? kExitOk : kExitFailed);
        } else if (name == "--version") {
            std::printf("%s 1.0\n", kProgram);
            std::exit(std::fflush(stdout) == 0 ? kExitOk : kExitFailed);
        } else if (name == "--dir") {
            takeValue();
            if (value.empty())
                UsageError("option '--dir' needs a folder");
            options.dir = value.back() == '/' ? value : value + '/';
            haveDir = true;
        } else if (name == "-o" || name == "--output") {
            takeValue();
            if (value.empty())
                UsageError("option '-o' needs a file name");
            options.output = value;
        } else if (name == "--force" && !inlineValue) {
            options.force = true;
        } else if (name == "--scale") {
            takeValue();
            if (!ParseScale(value, options.scale))
                UsageError("invalid scale '" + value + "' (a whole number from 1 to 8)");
        } else {
            UsageError("unknown option '" + arg + "'");
        }
    }
    if (options.files.empty())
        UsageError("no position file given");
    if (!options.output.empty() && options.files.size() > 1)
        UsageError("-o takes exactly one position file, " + std::to_string(options.files.size()) + " were given");
    if (options.force && options.output.empty())
        UsageError("--force only applies to -o");
    if (!haveDir) {
        ComputeAppDir();
        options.dir = g_appDir;
    }
    return options;
}

// What carries over from one position to the next in a batch.
struct BatchState {
    bool boardReported = false;
    // Every name below this was taken when the last diagram was written, so
    // the next search starts here instead of probing them all again.
    int nextNumber = 0;
};

// A position made into its finished picture, or the reason it could not be.
struct Prepared {
    enum class Failure { None, Position, Board, Enlarge, Write };
    Failure failure = Failure::None;
    Result result; // why, for a failure
    QImage image; // for -o, written on the main thread
    StagedFile staged; // for numbered output: written, synced, not yet named
};

// Reads and composes one position. Nothing is kept from one file to the
// next: the board and every piece picture are read afresh, as the dialog
// does. Runs on any thread; it reports nothing itself.
Prepared Prepare(const Options& options, const std::string& file)
{
    Prepared prepared;
    std::vector<std::string> names;
    if (Result result = ReadPositionFile(file, names); !result.ok()) {
        prepared.failure = Prepared::Failure::Position;
        prepared.result = std::move(result);
        return prepared;
    }
    BoardGrid grid;
    AssignCellNames(grid, names);
    QImage diagram;
    if (Result result = ComposeDiagram(options.dir, grid, diagram); !result.ok()) {
        prepared.failure = Prepared::Failure::Board;
        prepared.result = std::move(result);
        return prepared;
    }
    prepared.image = ScaleByReplication(diagram, options.scale);
    if (prepared.image.isNull()) {
        prepared.failure = Prepared::Failure::Enlarge;
        prepared.result = Result::SystemError(ENOMEM);
        return prepared;
    }
    // Numbered diagrams are encoded and written here too, under a temporary
    // name; the sync that makes them safe is the slow part of a write, and it
    // need not wait for the name.
    if (options.output.empty()) {
        if (Result result = StageDiagram(options.dir, prepared.image, prepared.staged); !result.ok()) {
            prepared.failure = Prepared::Failure::Write;
            prepared.result = std::move(result);
        }
        prepared.image = QImage();
    }
    return prepared;
}

// Reports, or writes and prints, one prepared position, in the order the
// files were given.
bool Publish(const Options& options, const std::string& file, Prepared& prepared, BatchState& batch)
{
    switch (prepared.failure) {
    case Prepared::Failure::Position:
        Report(file, "cannot read position file", prepared.result.cause());
        return false;
    case Prepared::Failure::Board:
        // The board is the same for every file of the call, so a missing one
        // is said once rather than once per position.
        if (!batch.boardReported)
            Report(prepared.result.path(), "cannot open board picture", prepared.result.cause());
        batch.boardReported = true;
        return false;
    case Prepared::Failure::Enlarge:
        Report(file, "cannot enlarge the diagram", prepared.result.cause());
        return false;
    case Prepared::Failure::Write:
        Report(file, "cannot write diagram in " + options.dir, prepared.result.cause());
        return false;
    case Prepared::Failure::None:
        break;
    }

    if (!options.output.empty()) {
        if (const Result written = WriteDiagramTo(options.output, prepared.image, options.force); !written.ok()) {
            // A folder in the way refuses an exclusive create as a name that
            // exists; said as it is, --force would not help.
            struct stat st;
            const bool isDirectory = ::stat(options.output.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            std::string why = isDirectory ? Result::SystemError(EISDIR).cause() : written.cause();
            if (written.error() == EEXIST && !options.force && !isDirectory)
                why += "; add --force to replace it";
            Report(options.output, "cannot write diagram", why);
            return false;
        }
        std::printf("%s\n", options.output.c_str());
    } else {
        int number = -1;
        const Result written = PublishDiagram(options.dir, prepared.staged, batch.nextNumber, &number);
        if (!written.ok()) {
            Report(file, "cannot write diagram in " + options.dir, written.cause());
            return false;
        }
        batch.nextNumber = number + 1;
        std::printf("%s\n", written.path().c_str());
    }
    // A script reading the paths as they come can start on a diagram while
    // the rest of the batch is still being made.
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = ParseArguments(argc, argv);
    bool allWritten = true;
    BatchState batch;
    // Reading and composing take most of the time and do not depend on one
    // another, so they run on every core; writing stays on this thread in
    // the order the files were given, so numbers, paths and messages come
    // out exactly as they would one position at a time. Only a few
    // positions are in flight at once, so memory does not grow with the
    // batch.
    const size_t inFlightLimit = 2 * std::max(1u, std::thread::hardware_concurrency());
    std::deque<std::future<Prepared>> inFlight;
    size_t started = 0;
    for (const std::string& file : options.files) {
        while (started < options.files.size() && inFlight.size() < inFlightLimit) {
            inFlight.push_back(
                std::async(std::launch::async, Prepare, std::cref(options), std::cref(options.files[started])));
            ++started;
        }
        Prepared prepared = inFlight.front().get();
        inFlight.pop_front();
        allWritten = Publish(options, file, prepared, batch) && allWritten;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: standard output: write error (%s)\n", kProgram, std::strerror(errno));
        return kExitFailed;
    }
    return allWritten ? kExitOk : kExitFailed;
}
