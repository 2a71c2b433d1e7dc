// Zelvanto — zelvanto-render: makes diagrams from position files without a
// display, for scripts, servers and whole folders of positions at once. Each
// file goes through the same reader, composer and writer as the dialog's
// buttons, so a position gives the same picture whichever way it is made.
#include "base/AppDir.h"
#include "base/Result.h"
#include "base/SafeFile.h"
#include "diagram/DiagramWriter.h"
#include "diagram/PngEncoder.h"
#include "diagram/Scale.h"
#include "pipeline/DiagramPipeline.h"
#include "pipeline/DiagramSet.h"
#include "position/Bod.h"
#include "position/Layout.h"
#include "position/Sfen.h"
#include "render/MemoryBudget.h"
#include "render/RenderJobs.h"
#include "render/RenderOptions.h"
#include "render/WorkerPool.h"

#include <QGuiApplication>

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zelvanto {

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
    bool fontReported = false; // the font falls back for every sheet alike
    // Every name below this was taken when the last diagram was written, so
    // the next search starts here instead of probing them all again.
    int nextNumber = 0;
};

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Where one diagram's time went, for ZELVANTO_RENDER_TIMINGS=1: reading and
// composing (enlarging included), encoding, and writing (staging, its share
// of the group's sync, and naming).
struct Timings {
    double compose = 0;
    double encode = 0;
    double write = 0;
};

// A position made into its finished picture, or the reason it could not be.
struct Prepared {
    Result failure; // why not, its action saying what could not be done
    std::string subject; // what messages call the position (the job's label)
    std::string output; // the -o path of this diagram, or empty
    CellFailures warnings; // piece pictures that could not be drawn
    std::vector<HandFailure> handWarnings; // pictures of the hands likewise
    Result imageFolder; // the image folder could not be opened
    Result fontFellBack; // the sheet's font could not be drawn with
    std::string notesSubject; // the input, on its first position: its reader's notes are said
    std::vector<RecordNote> notes;
    std::string bytes; // for -o: the file, written on the main thread
    StagedFile staged; // for numbered output: written, not yet synced or named
    Timings timings;
};

// Reads, resolves and draws one position. The board and the piece pictures
// come from the set's cache, which reads a file again only when it changed,
// so a set is decoded once for the whole batch. Runs on any thread; it
// reports nothing itself.
void PrepareInto(const RenderOptions& options, const RenderJob& job, DiagramSet& set, Prepared& prepared)
{
    const Clock::time_point start = Clock::now();
    const Expected<std::shared_ptr<const NotationInput>> input = JobInput(job);
    if (!input.ok()) {
        prepared.failure = input.result();
        return;
    }
    if (!job.notesSubject.empty()) {
        prepared.notesSubject = job.notesSubject;
        prepared.notes = (*input)->record.notes;
    }
    const Expected<ResolvedPosition> position = ResolvePosition(**input, job.choice, options.diagram, set);
    if (!position.ok()) {
        prepared.failure = position.result();
        return;
    }
    Expected<Diagram> diagram = DrawDiagram(*position, options.diagram, set);
    if (!diagram.ok()) {
        prepared.failure = diagram.result();
        return;
    }
    prepared.warnings = std::move(diagram->missing);
    prepared.handWarnings = std::move(diagram->missingInHands);
    prepared.imageFolder = diagram->imageFolder;
    prepared.fontFellBack = diagram->fontFellBack;
    if (options.strict &&
        (!prepared.warnings.empty() || !prepared.handWarnings.empty() || !prepared.imageFolder.ok())) {
        const size_t count = prepared.warnings.size() + prepared.handWarnings.size();
        const std::string why = !prepared.imageFolder.ok() ? "--strict, and the image folder could not be opened"
                                                           : "--strict, and " + std::to_string(count) +
                (count == 1 ? " picture" : " pictures") + " could not be drawn";
        prepared.failure = Result::Invalid(why).setAction("diagram not written");
        return;
    }
    const Clock::time_point composed = Clock::now();
    prepared.timings.compose = Milliseconds(start, composed);
    Expected<std::string> file = EncodeDiagram(*diagram, options.diagram.format, options.sourceDate);
    diagram->image = QImage();
    if (!file.ok()) {
        prepared.failure = file.result();
        return;
    }
    const Clock::time_point encoded = Clock::now();
    prepared.timings.encode = Milliseconds(composed, encoded);
    // A diagram for -o is written on the main thread, which knows whether
    // the name may be replaced. Numbered diagrams are written here, under a
    // temporary name; the sync that makes them safe waits for the disk, so
    // it is left to the main thread, which syncs a group of them at once.
    if (!options.output.empty()) {
        prepared.bytes = std::move(*file);
        return;
    }
    if (Result result = StageDiagramBytes(options.diagram.dir, *file, prepared.staged, StagedFile::Sync::Later);
        !result.ok())
        prepared.failure = std::move(result).setAction("cannot write diagram in " + options.diagram.dir);
    prepared.timings.write = Milliseconds(encoded, Clock::now());
}

// One job's work, the one place where memory that cannot be had, wherever
// in the position's work, is caught: it fails this position alone.
Prepared Prepare(const RenderOptions& options, const RenderJob& job, DiagramSet& set)
{
    Prepared prepared;
    prepared.subject = job.label;
    prepared.output = job.output;
    try {
        PrepareInto(options, job, set, prepared);
    } catch (const std::bad_alloc&) {
        prepared.failure = Result::SystemError(ENOMEM).setAction(kCannotMakeDiagram);
        prepared.bytes.clear();
        prepared.staged.discard();
    }
    return prepared;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

void PrintTimings(const std::vector<Timings>& all)
{
    std::vector<double> compose, encode, write;
    for (const Timings& t : all) {
        compose.push_back(t.compose);
        encode.push_back(t.encode);
        write.push_back(t.write);
    }
    std::fprintf(stderr, "timings: compose %.3f encode %.3f write %.3f (ms, medians of %zu diagrams)\n",
                 Median(compose), Median(encode), Median(write), all.size());
}

// What the reader of an input noticed and read past (an end word it does
// not know, say), once an input, naming the record's line.
void WarnNotes(const std::string& input, const std::vector<RecordNote>& notes)
{
    for (const RecordNote& note : notes)
        std::fprintf(stderr, "%s: %s: warning: line %d: %s\n", kProgram, input.c_str(), note.line, note.text.c_str());
}

// One line per piece picture of the position that could not be drawn, at
// the first square that names it: the square as players name it, then the
// cell as the program counts them, column 0 leftmost, row 0 topmost.
void Warn(const RenderOptions& options, const std::string& file, const Prepared& prepared)
{
    if (!prepared.imageFolder.ok())
        std::fprintf(stderr, "%s: %s: warning: cannot open image folder %s (%s)\n", kProgram, file.c_str(),
                     prepared.imageFolder.path().c_str(), prepared.imageFolder.cause().c_str());
    for (const CellFailure& w : prepared.warnings)
        std::fprintf(stderr, "%s: %s: warning: image/%s (%s, column %d, row %d): %s\n", kProgram, file.c_str(),
                     w.name.c_str(), SquareNameOfCell(w.column, w.row, options.diagram.flip).c_str(), w.column, w.row,
                     w.result.cause().c_str());
    for (const HandFailure& w : prepared.handWarnings)
        std::fprintf(stderr, "%s: %s: warning: image/%s (%s's hand): %s\n", kProgram, file.c_str(), w.name.c_str(),
                     w.side == Side::First ? "先手" : "後手", w.result.cause().c_str());
}

// Reports, or writes and prints, one prepared position, in the order the
// files were given.
// Causes of a failed write that every later position of the batch would
// meet as well: the folder missing, not writable or full, names longer than
// the file system takes, every numbered name taken.
bool FailsTheBatch(const Result& failure)
{
    if (failure.code() == Result::Code::AllNamesTaken)
        return true;
    if (failure.code() != Result::Code::System)
        return false;
    switch (failure.error()) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOSPC:
    case EDQUOT:
    case ENAMETOOLONG:
        return true;
    default:
        return false;
    }
}

// How one position's publishing ended.
struct Published {
    bool written = false;
    // A write failure every later position would meet too, not said yet:
    // its message, said once with the count of positions it cost.
    std::string batchStop;
};

// The message of a failure: "SUBJECT: WHAT (CAUSE)", without the program's name.
std::string Message(const std::string& subject, const std::string& what, const std::string& cause)
{
    return subject + ": " + what + " (" + cause + ")";
}

Published Publish(const RenderOptions& options, const DiagramSet& set, Prepared& prepared, BatchState& batch)
{
    const std::string& file = prepared.subject;
    const std::string& output = prepared.output;
    WarnNotes(prepared.notesSubject, prepared.notes);
    Warn(options, file, prepared);
    if (!prepared.fontFellBack.ok() && !batch.fontReported) {
        std::fprintf(stderr, "%s: warning: the sheet's font (%s) cannot be drawn with (%s); a fallback font is used\n",
                     kProgram, set.fontSource().c_str(), prepared.fontFellBack.cause().c_str());
        batch.fontReported = true;
    }
    if (const Result& failure = prepared.failure; !failure.ok()) {
        // The board and the set's grid are the same for every file of the
        // call, so a missing board or a grid that does not fit it is said
        // once rather than once per position.
        if (failure.action() == kCannotOpenBoard || failure.action() == kCannotUseGrid) {
            if (!batch.boardReported)
                Report(failure.path(), failure.action(), failure.cause());
            batch.boardReported = true;
        } else if (failure.action().starts_with("cannot write diagram") && FailsTheBatch(failure)) {
            return {false, Message(file, failure.action(), failure.cause())};
        } else {
            Report(file, failure.action(), failure.cause());
        }
        return {};
    }

    if (!output.empty()) {
        if (const Result written = WriteDiagramBytesTo(output, prepared.bytes, options.force); !written.ok()) {
            // A folder in the way refuses an exclusive create as a name that
            // exists; said as it is, --force would not help.
            struct stat st;
            const bool isDirectory = ::stat(output.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            std::string why = isDirectory ? Result::SystemError(EISDIR).cause() : written.cause();
            if (written.error() == EEXIST && !options.force && !isDirectory)
                why += "; add --force to replace it";
            if (!isDirectory && FailsTheBatch(written))
                return {false, Message(output, "cannot write diagram", why)};
            Report(output, "cannot write diagram", why);
            return {};
        }
        std::printf("%s\n", output.c_str());
    } else {
        const std::string& dir = options.diagram.dir;
        const Expected<OutputSlot> written =
            PublishDiagram(dir, prepared.staged, batch.nextNumber, FormatExtension(options.diagram.format));
        if (!written.ok()) {
            // A folder that holds the name every run would pick is named,
            // so that the user knows what to move.
            const Result& failure = written.result();
            const bool folderInTheWay = failure.error() == EISDIR && failure.path().size() > dir.size();
            if (!folderInTheWay && FailsTheBatch(failure))
                return {false, Message(file, "cannot write diagram in " + dir, failure.cause())};
            Report(file, "cannot write diagram in " + dir,
                   folderInTheWay ? FileNamePart(failure.path()) + " is a directory" : failure.cause());
            return {};
        }
        batch.nextNumber = written->number + 1;
        std::printf("%s\n", written->path.c_str());
    }
    // A script reading the paths as they come can start on a diagram while
    // the rest of the batch is still being made.
    std::fflush(stdout);
    return {true, {}};
}

// --to: each position printed in a notation instead of drawn, in order, on
// this thread; nothing is composed, so no board is needed.
bool PrintPositions(const RenderOptions& options, const DiagramSet& set)
{
    bool allPrinted = true;
    bool first = true;
    JobSource jobs(options);
    // One position's text, or why not; memory that cannot be had fails
    // that position alone, as drawing one does.
    const auto print = [&](const RenderJob& job) -> Expected<std::string> {
        const Expected<std::shared_ptr<const NotationInput>> input = JobInput(job);
        if (!input.ok())
            return input.result();
        if (!job.notesSubject.empty())
            WarnNotes(job.notesSubject, (*input)->record.notes);
        const Expected<PositionAt> at = PositionOf(**input, job.choice, set);
        if (!at.ok())
            return at.result();
        switch (options.to) {
        case RenderTo::Sfen:
            return SfenText(at->position) + "\n";
        case RenderTo::Bod: {
            // Diagrams of several lines are told apart by a blank line.
            std::string text(first ? 0 : 1, '\n');
            text += BodText(at->position, at->previous ? &*at->previous : nullptr);
            return text;
        }
        case RenderTo::Layout: {
            // A layout needs the map, whether or not it was read.
            Expected<std::string> text =
                set.map().ok() ? LayoutText(at->position, *set.map()) : Expected<std::string>(set.map().result());
            if (!text.ok())
                return std::move(text.failure()).setAction("cannot write position as a layout");
            if (!first)
                text->insert(0, 1, '\n');
            return text;
        }
        case RenderTo::Diagram:
            break;
        }
        return std::string();
    };
    while (const std::optional<RenderJob> job = jobs.next()) {
        Expected<std::string> text = Result::SystemError(ENOMEM);
        try {
            text = print(*job);
        } catch (const std::bad_alloc&) {
            text = Result::SystemError(ENOMEM).setAction("cannot print position");
        }
        if (!text.ok()) {
            Report(job->label, text.result().action(), text.result().cause());
            allPrinted = false;
            continue;
        }
        std::fputs(text->c_str(), stdout);
        first = false;
    }
    return allPrinted;
}

// What Qt says goes to the user in the renderer's own words, or not at all.
// Its debugging, information and warnings describe Qt's insides (a font
// lacking a script's OpenType support, a missing XDG_RUNTIME_DIR, a
// decoder's complaint about a picture the renderer then reports itself),
// which no user of the renderer can act on. An error that stops Qt is said,
// once, in the renderer's form.
void QtMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtCriticalMsg && type != QtFatalMsg)
        return;
    static std::mutex mutex;
    static std::set<QString> said;
    const std::lock_guard lock(mutex);
    if (type != QtFatalMsg && !said.insert(message).second)
        return;
    std::fprintf(stderr, "%s: Qt: %s\n", kProgram, qPrintable(message));
}

// Text needs a QGuiApplication, and a renderer needs no display: the
// offscreen platform, unless the user chose another. Made on the main
// thread before any worker starts, and ended before main returns, while Qt
// is still whole; only when the options ask for text.
class TextApplication {
public:
    explicit TextApplication(bool wanted)
    {
        if (!wanted)
            return;
        if (!std::getenv("QT_QPA_PLATFORM"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "zelvanto-render";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QGuiApplication>(argc, argv);
    }

private:
    std::unique_ptr<QGuiApplication> m_app;
};

// SOURCE_DATE_EPOCH, as reproducible builds set it: the moment a PDF is
// dated, in seconds since 1970; nothing when it is unset or not a number.
std::optional<std::int64_t> SourceDateEpoch()
{
    const char* value = std::getenv("SOURCE_DATE_EPOCH");
    if (!value || !*value)
        return std::nullopt;
    std::int64_t seconds = 0;
    const char* end = value + std::strlen(value);
    const auto [stop, error] = std::from_chars(value, end, seconds);
    if (error != std::errc() || stop != end || seconds < 0 || seconds > 253402300799) // up to 9999-12-31
        return std::nullopt;
    return seconds;
}

int RenderAll(const RenderOptions& options, DiagramSet& set);

// Every diagram of a batch takes and gives back the same few megabytes: the
// composed picture, its rows, the compressor's tables. glibc returns what is
// freed at the top of a worker's heap to the system, and blocks over its
// threshold straight away, so the next diagram faulted every page in again,
// zeroed: on the wood set 500 faults a diagram and a fifth of the batch's
// CPU. Blocks under 16 MiB now come from the heap, and up to 16 MiB freed
// stays there for the next diagram: a worker keeps at most that much above
// what it uses, and larger pictures (a drawn diagram thousands of pixels
// wide) still go back at once.
void KeepFreedMemoryForTheNextDiagram()
{
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
}

} // namespace

} // namespace zelvanto

using namespace zelvanto;

int main(int argc, char** argv)
{
    qInstallMessageHandler(QtMessage);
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
        std::printf("%s %s\n", kProgram, ZELVANTO_VERSION);
        return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
    case ParsedArguments::Request::Render:
        break;
    }
    RenderOptions& options = parsed.options;
    options.sourceDate = SourceDateEpoch();
    ComputeAppDir();
    if (!options.set.empty())
        options.diagram.dir = g_appDir + "sets/" + options.set + "/";
    else if (options.diagram.dir.empty())
        options.diagram.dir = g_appDir;
    // Before any worker starts: a run stopped by Ctrl+C or kill leaves no
    // temporary file behind.
    RemoveTemporariesOnSignals();
    KeepFreedMemoryForTheNextDiagram();
    // Each position's own work fails alone when memory runs out; this is for
    // the little the batch itself needs, should even that be refused.
    try {
        DiagramSet set(options.diagram);
        if (options.to != RenderTo::Diagram) {
            const bool allPrinted = PrintPositions(options, set);
            if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
                std::fprintf(stderr, "%s: standard output: write error (%s)\n", kProgram, std::strerror(errno));
                return kExitFailed;
            }
            return allPrinted ? kExitOk : kExitFailed;
        }
        // Text is readied here, on the main thread, before any worker.
        const bool writes = SheetAsked(options.diagram) || options.diagram.style == DiagramStyle::Book;
        const TextApplication text(writes);
        if (writes)
            if (const std::string warning = set.readyText(g_appDir); !warning.empty())
                std::fprintf(stderr, "%s: %s\n", kProgram, warning.c_str());
        return RenderAll(options, set);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: cannot go on (%s)\n", kProgram, std::strerror(ENOMEM));
        return kExitFailed;
    }
}

namespace zelvanto {

namespace {

int RenderAll(const RenderOptions& options, DiagramSet& set)
{
    bool allWritten = true;
    BatchState batch;
    const bool timed =
        std::getenv("ZELVANTO_RENDER_TIMINGS") && std::string(std::getenv("ZELVANTO_RENDER_TIMINGS")) == "1";
    std::vector<Timings> timings;
    // Reading, composing, encoding and writing under a temporary name take
    // most of the time and do not depend on one another, so they run on a
    // worker a core. Syncing and naming stay on this thread, in the order
    // the files were given, so numbers, paths and messages come out exactly
    // as they would one position at a time. Only a bounded number of
    // positions are in flight, so memory does not grow with the batch.
    WorkerPool pool(std::thread::hardware_concurrency());
    constexpr size_t kGroup = 32;
    const size_t inFlightLimit = 4 * pool.size() + kGroup;
    // Positions in flight are bounded by memory too: each is charged what
    // its diagram will claim, known from the board's header before anything
    // is decoded, and one more starts only while the sum stays within the
    // budget (or when none is in flight, so that the batch always moves).
    const size_t memoryBudget = InFlightMemoryBudget();
    size_t memoryClaimed = 0;
    struct InFlight {
        std::future<Prepared> future;
        size_t memory = 0;
    };
    std::deque<InFlight> inFlight;
    JobSource jobs(options);
    std::optional<RenderJob> next; // taken from the source, not yet started for want of memory
    const auto ready = [](const std::future<Prepared>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    const auto take = [&] {
        InFlight next = std::move(inFlight.front());
        inFlight.pop_front();
        memoryClaimed -= next.memory;
        return next.future.get();
    };
    for (;;) {
        while (inFlight.size() < inFlightLimit && (next || (next = jobs.next()))) {
            const DiagramOptions& diagram = options.diagram;
            // A drawn diagram needs no board: its size is known from the
            // options alone.
            const QSize area = diagram.style == DiagramStyle::Book
                ? BookAllowance(diagram)
                : SheetAllowance(set.cache()->declaredSize(diagram.dir + BoardFileName(diagram)), diagram);
            const size_t memory = DiagramMemory(area, diagram.scale);
            if (!inFlight.empty() && memoryClaimed + memory > memoryBudget)
                break;
            memoryClaimed += memory;
            inFlight.push_back(
                {pool.submit([&options, &set, job = std::move(*next)] { return Prepare(options, job, set); }), memory});
            next.reset();
        }
        if (inFlight.empty())
            break;
        // The next position, and those after it that are already done: their
        // staged files are made durable together, with one wait for the disk.
        std::vector<Prepared> group;
        group.push_back(take());
        while (group.size() < kGroup && !inFlight.empty() && ready(inFlight.front().future))
            group.push_back(take());
        const Clock::time_point syncStart = Clock::now();
        std::vector<StagedFile*> staged;
        for (Prepared& prepared : group)
            if (prepared.failure.ok() && options.output.empty())
                staged.push_back(&prepared.staged);
        // A file whose sync failed says so when it is published.
        static_cast<void>(SyncStaged(staged));
        const double syncShare = staged.empty() ? 0 : Milliseconds(syncStart, Clock::now()) / double(staged.size());
        for (size_t at = 0; at < group.size(); ++at) {
            Prepared& prepared = group[at];
            const Clock::time_point publishStart = Clock::now();
            const Published published = Publish(options, set, prepared, batch);
            allWritten = published.written && allWritten;
            if (!published.batchStop.empty()) {
                // No later position can be written either: the batch stops
                // here, said once with what it cost. What is written stays.
                size_t lost = group.size() - at;
                for (InFlight& left : inFlight) {
                    left.future.wait();
                    ++lost;
                }
                inFlight.clear();
                if (next)
                    ++lost;
                while (jobs.next())
                    ++lost;
                std::fprintf(
                    stderr, "%s: %s%s\n", kProgram, published.batchStop.c_str(),
                    lost > 1 ? ("; the batch stops, " + std::to_string(lost) + " positions not written").c_str() : "");
                std::fflush(stdout);
                return kExitFailed;
            }
            if (timed && prepared.failure.ok()) {
                prepared.timings.write += syncShare + Milliseconds(publishStart, Clock::now());
                timings.push_back(prepared.timings);
            }
        }
    }
    if (timed)
        PrintTimings(timings);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: standard output: write error (%s)\n", kProgram, std::strerror(errno));
        return kExitFailed;
    }
    return allWritten ? kExitOk : kExitFailed;
}

} // namespace

} // namespace zelvanto
