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
#include "render/RenderOptions.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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
Prepared Prepare(const RenderOptions& options, const std::string& file)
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
bool Publish(const RenderOptions& options, const std::string& file, Prepared& prepared, BatchState& batch)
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
    ParsedArguments parsed = ParseRenderArguments(std::vector<std::string>(argv + 1, argv + argc));
    switch (parsed.request) {
    case ParsedArguments::Request::UsageError:
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram, parsed.message.c_str(),
                     kProgram);
        return kExitUsage;
    case ParsedArguments::Request::Help:
        std::fputs(RenderUsage().c_str(), stdout);
        return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
    case ParsedArguments::Request::Version:
        std::printf("%s 1.0\n", kProgram);
        return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
    case ParsedArguments::Request::Render:
        break;
    }
    RenderOptions& options = parsed.options;
    if (options.dir.empty()) {
        ComputeAppDir();
        options.dir = g_appDir;
    }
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
