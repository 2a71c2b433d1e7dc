// Zelvanto — zelvanto-serve: diagrams over HTTP, for the image links that
// pages embed. Each request is read into the renderer's own options and
// drawn by the same pipeline, so a link gives the bytes zelvanto-render
// writes for the same options; the same link always gives the same bytes,
// so an answer carries a strong ETag and may be kept by every cache on the
// way. Drawing runs on a fixed set of threads behind a bounded queue, and
// encoded answers are kept in a cache of bounded size: under any load the
// server's memory stays within what its options allow.
//
// The HTTP side is cpp-httplib (README.md says why): a thread per
// connection reads requests, answers what needs no drawing (the cache, a
// 304, an error) itself, and hands the rest to the drawing queue.
#include "base/AppDir.h"
#include "base/Result.h"
#include "pipeline/DiagramPipeline.h"
#include "pipeline/DiagramSet.h"
#include "serve/AnswerCache.h"
#include "serve/DrawingQueue.h"
#include "serve/ServeMetrics.h"
#include "serve/ServeQuery.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QGuiApplication>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zelvanto {

namespace {

constexpr const char* kProgram = "zelvanto-serve";
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr std::size_t kMaxBody = 1024 * 1024; // a record of any length a game has
constexpr const char* kImageCacheControl = "public, max-age=31536000, immutable";

using Clock = std::chrono::steady_clock;

struct ServeArguments {
    std::string host = "127.0.0.1";
    int port = 8080;
    // Twice the cores: a drawing waits now and then (for the glyph and
    // picture caches' locks, for the file system's word on a picture), and
    // bench/serve.sh measured more diagrams a second, and a shorter tail,
    // with two threads a core than with one.
    unsigned threads = 2 * std::max(1u, std::thread::hardware_concurrency());
    std::size_t queue = 256;
    std::chrono::milliseconds queueWait{5000};
    std::size_t cacheMiB = 64;
    std::size_t connections = 256;
    bool accessLog = false;
};

const char* const kUsage = "Usage: zelvanto-serve [OPTION]...\n"
                           "Answers HTTP requests for diagrams, drawn as zelvanto-render draws them:\n"
                           "  GET /sfen?sfen=...        the parameters of existing diagram links\n"
                           "  GET /diagram?sfen=...     zelvanto-render's options by name (on/off for\n"
                           "                            those without a value)\n"
                           "  POST /diagram?...         the same, a record of any notation in the body\n"
                           "  GET /healthz, GET /metrics\n"
                           "\n"
                           "  --listen ADDR:PORT   where to listen (default 127.0.0.1:8080)\n"
                           "  --threads N          drawing threads (default: two a core)\n"
                           "  --queue N            requests that may wait for a drawing thread (default\n"
                           "                       256); more are answered 503\n"
                           "  --queue-wait MS      the longest a request waits for a drawing thread\n"
                           "                       before it is answered 503 (default 5000)\n"
                           "  --connections N      connections served at once (default 256)\n"
                           "  --cache-mb N         memory for answers kept for repeats (default 64)\n"
                           "  --access-log off|stderr\n"
                           "                       a line a request, buffered (default off)\n"
                           "  -h, --help           show this help and exit\n"
                           "  --version            show the version and exit\n"
                           "Stops on SIGTERM or SIGINT once the requests in flight are answered.\n";

std::optional<std::size_t> Count(const std::string& text, std::size_t least, std::size_t most)
{
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < least || value > most)
        return std::nullopt;
    return value;
}

// Reads the command line; the message of a usage error, "help" or "version".
std::string ParseArguments(int argc, char** argv, ServeArguments& out)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help")
            return "help";
        if (arg == "--version")
            return "version";
        std::string value;
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        static const char* const kTakingValues[] = {"--listen",      "--threads",  "--queue",     "--queue-wait",
                                                    "--connections", "--cache-mb", "--access-log"};
        if (std::find(std::begin(kTakingValues), std::end(kTakingValues), name) == std::end(kTakingValues))
            return "unknown option '" + arg + "'";
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
            arg = name;
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return "option '" + arg + "' needs a value";
        }
        if (arg == "--listen") {
            const std::size_t colon = value.rfind(':');
            const std::optional<std::size_t> port =
                colon == std::string::npos ? std::nullopt : Count(value.substr(colon + 1), 1, 65535);
            if (!port || colon == 0)
                return "invalid address '" + value + "' for --listen (ADDR:PORT, as 127.0.0.1:8080)";
            out.host = value.substr(0, colon);
            if (out.host.size() > 2 && out.host.front() == '[' && out.host.back() == ']')
                out.host = out.host.substr(1, out.host.size() - 2);
            out.port = static_cast<int>(*port);
        } else if (arg == "--threads") {
            const std::optional<std::size_t> n = Count(value, 1, 256);
            if (!n)
                return "invalid thread count '" + value + "' (1 to 256)";
            out.threads = static_cast<unsigned>(*n);
        } else if (arg == "--queue") {
            const std::optional<std::size_t> n = Count(value, 1, 100000);
            if (!n)
                return "invalid queue length '" + value + "' (1 to 100000)";
            out.queue = *n;
        } else if (arg == "--queue-wait") {
            const std::optional<std::size_t> n = Count(value, 1, 3600 * 1000);
            if (!n)
                return "invalid wait '" + value + "' for --queue-wait (milliseconds, 1 to 3600000)";
            out.queueWait = std::chrono::milliseconds(*n);
        } else if (arg == "--connections") {
            const std::optional<std::size_t> n = Count(value, 1, 10000);
            if (!n)
                return "invalid connection count '" + value + "' (1 to 10000)";
            out.connections = *n;
        } else if (arg == "--cache-mb") {
            const std::optional<std::size_t> n = Count(value, 0, 1024 * 1024);
            if (!n)
                return "invalid size '" + value + "' for --cache-mb (0 to 1048576)";
            out.cacheMiB = *n;
        } else if (arg == "--access-log") {
            if (value != "off" && value != "stderr")
                return "invalid access log '" + value + "' (off or stderr)";
            out.accessLog = value == "stderr";
        }
    }
    return {};
}

// What Qt says is for Qt's developers, as in the renderer: only what stops
// it is said.
void QtMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s: Qt: %s\n", kProgram, qPrintable(message));
}

// The access log: lines gathered in memory and written to standard error
// in blocks, at most a second late, so that a busy server costs the
// journal a write a second rather than one a request.
class AccessLog {
public:
    explicit AccessLog(bool on)
    {
        if (on)
            m_thread = std::thread([this] { run(); });
    }
    ~AccessLog()
    {
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
        flush(m_lines);
    }
    bool on() const { return m_thread.joinable(); }
    void add(std::string line)
    {
        std::string full;
        {
            const std::lock_guard lock(m_mutex);
            m_lines += line;
            if (m_lines.size() < kBlock)
                return;
            full.swap(m_lines);
        }
        flush(full);
    }

private:
    static constexpr std::size_t kBlock = 64 * 1024;
    static void flush(const std::string& text)
    {
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t wrote = ::write(STDERR_FILENO, text.data() + at, text.size() - at);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return; // standard error is gone: the log with it
            at += static_cast<std::size_t>(wrote);
        }
    }
    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            m_wake.wait_for(lock, std::chrono::seconds(1));
            std::string lines;
            lines.swap(m_lines);
            lock.unlock();
            flush(lines);
            lock.lock();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_lines;
    bool m_stopping = false;
    std::thread m_thread;
};

// cpp-httplib's connections are tasks of a queue it is given: this one has
// a fixed number of threads and holds at most as many connections waiting
// for one, so that the accepting thread stops accepting (and the system's
// backlog holds the rest) instead of the queue growing without end.
class ConnectionPool : public httplib::TaskQueue {
public:
    explicit ConnectionPool(std::size_t threads)
        : m_limit(threads)
    {
        for (std::size_t i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    void enqueue(std::function<void()> fn) override
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_tasks.size() < m_limit; });
        m_tasks.push_back(std::move(fn));
        m_ready.notify_one();
    }
    void shutdown() override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_ready.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    void work()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
                if (m_tasks.empty())
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            m_room.notify_one();
            task();
        }
    }
    const std::size_t m_limit;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// The sets a request may name, each readied once for both styles: the
// program's own (the empty name) and every folder of sets/.
class ServedSets {
public:
    void add(const std::string& name, const std::string& dir)
    {
        for (const DiagramStyle style : {DiagramStyle::Pictures, DiagramStyle::Book}) {
            DiagramOptions options;
            options.dir = dir;
            options.style = style;
            auto set = std::make_unique<DiagramSet>(options);
            if (const std::string warning = set->readyText(g_appDir); !warning.empty())
                std::fprintf(stderr, "%s: %s\n", kProgram, warning.c_str());
            m_sets[{name, style}] = std::move(set);
        }
        if (!name.empty())
            m_names += (m_names.empty() ? "" : ", ") + name;
    }
    DiagramSet* find(const std::string& name, DiagramStyle style) const
    {
        const auto it = m_sets.find({name, style});
        return it == m_sets.end() ? nullptr : it->second.get();
    }
    const std::string& names() const { return m_names; }

private:
    std::map<std::pair<std::string, DiagramStyle>, std::unique_ptr<DiagramSet>> m_sets;
    std::string m_names;
};

// What the bytes of every answer depend on beside the request: this
// program's own bytes (its drawing code), the Qt it runs on, the date a PDF
// is given, and every file of the program's folder a set may read. A
// change to any gives every answer a new ETag, so that no cache keeps an
// old drawing under a link that now draws another.
std::string AnswerSalt(const std::optional<std::int64_t>& sourceDate)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto addFile = [&hash](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        char buffer[65536];
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
            hash.addData(QByteArrayView(buffer, in.gcount()));
    };
    addFile(ExecutablePath());
    hash.addData(QByteArrayView(qVersion()));
    hash.addData(QByteArrayView(sourceDate ? std::to_string(*sourceDate) : std::string("-")));
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code error;
    const fs::path root(g_appDir);
    for (auto it = fs::recursive_directory_iterator(
             root, fs::directory_options::follow_directory_symlink | fs::directory_options::skip_permission_denied,
             error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // A link that loops is followed only so deep; the diagrams the
        // other programs write and the examples are no set's.
        if (it.depth() > 8 || (it.depth() == 0 && it->path().filename() == "examples")) {
            it.disable_recursion_pending();
            continue;
        }
        std::error_code statError;
        const fs::file_status status = it->status(statError);
        if (statError || !fs::is_regular_file(status) || it->path().filename().string().starts_with("vesk"))
            continue;
        // The programs beside this one are not read by it.
        if ((status.permissions() & fs::perms::owner_exec) != fs::perms::none)
            continue;
        files.push_back(it->path());
        if (files.size() > 20000)
            break;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string relative = file.lexically_relative(root).string();
        hash.addData(QByteArrayView(relative.c_str(), static_cast<qsizetype>(relative.size() + 1)));
        addFile(file);
    }
    return hash.result().toStdString();
}

// One diagram drawn, or why not, with the status that says so.
struct Drawn {
    int status = 200;
    std::string error;
    std::string bytes;
};

// The server's own failures (its set cannot be drawn with) are said in
// full once each on standard error, for whoever runs it; the answer says
// only that the server failed. Any other refusal names files, if at all,
// by their place in the program folder, not by where that folder is.
Drawn Refused(int status, const Result& failure)
{
    std::string what = failure.action().empty() ? failure.cause() : failure.action() + " (" + failure.cause() + ")";
    if (status == 500) {
        static std::mutex mutex;
        static std::set<std::string> said;
        const std::lock_guard lock(mutex);
        if (said.insert(what).second)
            std::fprintf(stderr, "%s: %s\n", kProgram, what.c_str());
        return {status, "cannot draw with this server's set (its log says why)", {}};
    }
    for (std::size_t at; !g_appDir.empty() && (at = what.find(g_appDir)) != std::string::npos;)
        what.erase(at, g_appDir.size());
    return {status, what, {}};
}

// Draws as zelvanto-render draws a job: the same reading, resolving,
// drawing and encoding. On a drawing thread.
Drawn DrawInto(const RenderOptions& options, DiagramSet& set, const std::string& body,
               const std::optional<std::int64_t>& sourceDate)
{
    const DiagramOptions& diagram = options.diagram;
    if (diagram.style == DiagramStyle::Pictures) {
        const QSize area = SheetAllowance(set.cache()->declaredSize(diagram.dir + BoardFileName(diagram)), diagram);
        if (area.isValid() &&
            (area.width() * diagram.scale > kMaxServedSide || area.height() * diagram.scale > kMaxServedSide))
            return {400,
                    "the diagram would be up to " + std::to_string(area.width() * diagram.scale) + "×" +
                        std::to_string(area.height() * diagram.scale) + " pixels; at most " +
                        std::to_string(kMaxServedSide) + " a side is served",
                    {}};
    }
    const Expected<NotationInput> input =
        options.sfens.empty() ? ReadInputBytes(body, "-") : ReadInputSfen(options.sfens.front());
    if (!input.ok())
        return Refused(400, input.result());
    PositionChoice choice;
    choice.move = diagram.move;
    const Expected<ResolvedPosition> position = ResolvePosition(*input, choice, diagram, set);
    if (!position.ok()) {
        // A map that cannot be read is the set's fault, not the position's.
        const Result failure = position.result();
        return Refused(failure.action().starts_with("cannot read piece map") ? 500 : 400, failure);
    }
    Expected<Diagram> drawn = DrawDiagram(*position, diagram, set);
    if (!drawn.ok()) {
        const Result& failure = drawn.result();
        // The set is the server's own: a board it cannot draw with is its
        // fault, not the request's.
        if (failure.action() == kCannotOpenBoard || failure.action() == kCannotUseGrid)
            return Refused(500, failure);
        if (failure.code() == Result::Code::System && failure.error() == ENOMEM)
            return Refused(503, failure);
        return Refused(400, failure);
    }
    if (options.strict && (!drawn->missing.empty() || !drawn->missingInHands.empty() || !drawn->imageFolder.ok()))
        return {400, "diagram not drawn (strict, and the set lacks a picture it needs)", {}};
    const QSize size = drawn->drawing ? drawn->drawing->layout.size : drawn->image.size();
    if (size.width() > kMaxServedSide || size.height() > kMaxServedSide)
        return {400,
                "the diagram would be " + std::to_string(size.width()) + "×" + std::to_string(size.height()) +
                    " pixels; at most " + std::to_string(kMaxServedSide) + " a side is served",
                {}};
    Expected<std::string> file = EncodeDiagram(*drawn, diagram.format, sourceDate);
    if (!file.ok())
        return Refused(503, file.result());
    return {200, {}, std::move(*file)};
}

const char* ContentType(DiagramFormat format)
{
    switch (format) {
    case DiagramFormat::Svg:
        // With its charset, which it is, the type is not one cpp-httplib
        // compresses for a client that accepts gzip: the answer is then the
        // same bytes for every client, as its one strong ETag says.
        return "image/svg+xml; charset=utf-8";
    case DiagramFormat::Pdf:
        return "application/pdf";
    case DiagramFormat::Png:
        break;
    }
    return "image/png";
}

// Whether an If-None-Match header names etag: a list of tags, compared
// weakly as the header asks, or "*".
bool Matches(const std::string& header, const std::string& etag)
{
    for (std::size_t at = 0; at <= header.size();) {
        const std::size_t end = std::min(header.find(',', at), header.size());
        std::string_view tag = std::string_view(header).substr(at, end - at);
        at = end + 1;
        while (!tag.empty() && (tag.front() == ' ' || tag.front() == '\t'))
            tag.remove_prefix(1);
        while (!tag.empty() && (tag.back() == ' ' || tag.back() == '\t'))
            tag.remove_suffix(1);
        if (tag.starts_with("W/"))
            tag.remove_prefix(2);
        if (tag == "*" || tag == etag)
            return true;
    }
    return false;
}

// A request line as the access log writes it: nothing that breaks a line or
// its quotes, and not the whole of an 8 KiB URL.
std::string Loggable(std::string_view text)
{
    std::string out;
    for (const char c : text.substr(0, 512)) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '"' || c == '\\') {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    if (text.size() > 512)
        out += "...";
    return out;
}

// The one line an error answer gives, never kept by a cache.
void Fail(httplib::Response& res, int status, const std::string& why)
{
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(OneLine(why) + "\n", "text/plain; charset=utf-8");
}

const char* ReasonOf(int status)
{
    switch (status) {
    case 400:
        return "bad request";
    case 404:
        return "no such path";
    case 405:
        return "method not allowed";
    case 413:
        return "the body is over 1 MiB";
    case 414:
        return "the URL is over 8 KiB";
    case 431:
        return "the request's headers are too large";
    case 503:
        return "busy: try again shortly";
    default:
        return "cannot answer";
    }
}

class Server {
public:
    Server(const ServeArguments& arguments, const ServedSets& sets, std::string salt,
           std::optional<std::int64_t> sourceDate)
        : m_sets(sets)
        , m_salt(std::move(salt))
        , m_sourceDate(sourceDate)
        , m_cache(arguments.cacheMiB * 1024 * 1024)
        , m_queue(arguments.threads, arguments.queue, arguments.queueWait,
                  std::getenv("ZELVANTO_SERVE_TEST_HOLD") != nullptr)
    {
    }

    // One request of any method but POST, and a POST once its body is read.
    void handle(const httplib::Request& req, httplib::Response& res)
    {
        const std::string& path = req.path;
        const bool diagram = path == "/diagram";
        const bool known = diagram || path == "/sfen" || path == "/healthz" || path == "/metrics";
        if (!known)
            return Fail(res, 404,
                        "no such path: " + Loggable(path.substr(0, 100)) + " (/sfen, /diagram, /healthz, /metrics)");
        const bool get = req.method == "GET" || req.method == "HEAD";
        if (!get && !(diagram && req.method == "POST")) {
            res.set_header("Allow", diagram ? "GET, HEAD, POST" : "GET, HEAD");
            // Its body, if it has one, is not read: the connection cannot
            // carry another request after it.
            res.set_header("Connection", "close");
            return Fail(res, 405, "method " + req.method + " is not allowed on " + path);
        }
        if (path == "/healthz") {
            res.set_header("Cache-Control", "no-store");
            res.set_content("ok\n", "text/plain; charset=utf-8");
            return;
        }
        if (path == "/metrics") {
            res.set_header("Cache-Control", "no-store");
            res.set_content(m_metrics.text(m_queue.waiting(), m_queue.drawing(), m_cache.heldBytes(), m_cache.size()),
                            "text/plain; version=0.0.4; charset=utf-8");
            return;
        }
        const ServeEndpoint endpoint = path == "/sfen" ? ServeEndpoint::Sfen
            : req.method == "POST"                     ? ServeEndpoint::DiagramPost
                                                       : ServeEndpoint::Diagram;
        answer(endpoint, req, res);
    }

    ServeMetrics& metrics() { return m_metrics; }

private:
    void answer(ServeEndpoint endpoint, const httplib::Request& req, httplib::Response& res)
    {
        const std::size_t question = req.target.find('?');
        const std::string_view query =
            question == std::string::npos ? std::string_view() : std::string_view(req.target).substr(question + 1);
        Expected<ServeRequest> request = ReadServeQuery(endpoint, query);
        if (!request.ok())
            return Fail(res, 400, request.result().what());
        DiagramSet* set = m_sets.find(request->options.set, request->options.diagram.style);
        if (!set)
            return Fail(res, 400,
                        "no set '" + request->options.set + "' here" +
                            (m_sets.names().empty() ? std::string() : " (sets: " + m_sets.names() + ")"));
        // The set's folder, as the renderer sets it from --set or its own:
        // the pipeline looks there for the flipped board, say.
        request->options.diagram.dir = set->dir();
        const RenderOptions& options = request->options;
        if (endpoint == ServeEndpoint::DiagramPost && req.body.empty())
            return Fail(res, 400, "a POST's body is the record to draw, and it is empty");

        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(QByteArrayView(m_salt));
        hash.addData(QByteArrayView(request->key.c_str(), static_cast<qsizetype>(request->key.size() + 1)));
        hash.addData(QByteArrayView(req.body));
        const std::string etag = '"' + hash.result().left(16).toHex().toStdString() + '"';
        const char* type = ContentType(options.diagram.format);
        const auto image = [&](std::shared_ptr<const std::string> bytes) {
            res.status = 200;
            res.set_header("ETag", etag);
            res.set_header("Cache-Control", kImageCacheControl);
            res.set_header("X-Content-Type-Options", "nosniff");
            res.set_content(*bytes, type);
        };
        // The tag is a hash of everything the bytes depend on, and a client
        // has it only from an answer to this very request: it still holds.
        if (const std::string match = req.get_header_value("If-None-Match"); !match.empty() && Matches(match, etag)) {
            res.status = 304;
            res.set_header("ETag", etag);
            res.set_header("Cache-Control", kImageCacheControl);
            return;
        }
        if (std::shared_ptr<const std::string> kept = m_cache.find(etag)) {
            m_metrics.hit();
            return image(std::move(kept));
        }
        m_metrics.miss();
        Drawn drawn;
        const std::function<void()> job = [&] {
            try {
                drawn = DrawInto(options, *set, req.body, m_sourceDate);
            } catch (const std::bad_alloc&) {
                drawn = {503, "cannot make diagram (out of memory)", {}};
            }
        };
        switch (m_queue.run(job)) {
        case DrawingQueue::Outcome::Full:
            m_metrics.rejected();
            res.set_header("Retry-After", "1");
            return Fail(res, 503, "busy: every drawing thread is taken and the queue is full; try again shortly");
        case DrawingQueue::Outcome::Waited:
            m_metrics.rejected();
            res.set_header("Retry-After", "1");
            return Fail(res, 503, "busy: the request waited too long for a drawing thread; try again shortly");
        case DrawingQueue::Outcome::Done:
            break;
        }
        if (drawn.status != 200) {
            if (drawn.status == 503)
                res.set_header("Retry-After", "1");
            return Fail(res, drawn.status, drawn.error);
        }
        auto bytes = std::make_shared<const std::string>(std::move(drawn.bytes));
        m_cache.insert(etag, bytes);
        image(std::move(bytes));
    }

    const ServedSets& m_sets;
    const std::string m_salt;
    const std::optional<std::int64_t> m_sourceDate;
    ServeMetrics m_metrics;
    AnswerCache m_cache;
    DrawingQueue m_queue;
};

// SOURCE_DATE_EPOCH as the renderer reads it, so that a PDF is dated alike.
std::optional<std::int64_t> SourceDateEpoch()
{
    const char* value = std::getenv("SOURCE_DATE_EPOCH");
    if (!value || !*value)
        return std::nullopt;
    std::int64_t seconds = 0;
    const char* end = value + std::strlen(value);
    const auto [stop, error] = std::from_chars(value, end, seconds);
    if (error != std::errc() || stop != end || seconds < 0 || seconds > 253402300799)
        return std::nullopt;
    return seconds;
}

// When the current request started, on the thread that serves it.
thread_local std::optional<Clock::time_point> t_started;

int Serve(const ServeArguments& arguments)
{
    // The signals that stop the server are taken by a thread of their own,
    // so every other thread, cpp-httplib's included, is started with them
    // blocked. A peer that goes away must not end the process.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    ComputeAppDir();
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "zelvanto-serve";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    // Every set and its fonts are read now, on this thread, as text needs.
    ServedSets sets;
    sets.add("", g_appDir);
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(g_appDir + "sets", error))
        if (entry.is_directory(error))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& set : names)
        sets.add(set, g_appDir + "sets/" + set + "/");
    const std::optional<std::int64_t> sourceDate = SourceDateEpoch();

    AccessLog log(arguments.accessLog);
    Server server(arguments, sets, AnswerSalt(sourceDate), sourceDate);
    httplib::Server http;
    http.new_task_queue = [&arguments] { return new ConnectionPool(arguments.connections); };
    // A page embeds many diagrams from one connection, and a load balancer
    // keeps its connections: cpp-httplib would close one after 5 requests.
    http.set_keep_alive_max_count(100000);
    http.set_tcp_nodelay(true);
    // cpp-httplib's default lets a second process bind the same port
    // (SO_REUSEPORT), which would take half of the first one's connections
    // unnoticed: only a port in TIME_WAIT may be taken again.
    // The socket is kept, for its backlog to be raised once it listens.
    socket_t listening = INVALID_SOCKET;
    http.set_socket_options([&listening](socket_t socket) {
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening = socket;
    });
    http.set_payload_max_length(kMaxBody);
    http.set_read_timeout(5, 0);
    http.set_write_timeout(5, 0);
    http.set_pre_routing_handler([&server](const httplib::Request& req, httplib::Response& res) {
        t_started = Clock::now();
        // A POST is answered once its body is read, which is after routing
        // starts: it goes on to the POST route.
        if (req.method == "POST")
            return httplib::Server::HandlerResponse::Unhandled;
        server.handle(req, res);
        return httplib::Server::HandlerResponse::Handled;
    });
    http.Post(".*", [&server](const httplib::Request& req, httplib::Response& res) { server.handle(req, res); });
    http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        // A request cpp-httplib refused was not read to its end.
        res.set_header("Connection", "close");
        Fail(res, res.status, ReasonOf(res.status));
        return httplib::Server::HandlerResponse::Handled;
    }));
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        Fail(res, 500, "cannot answer (an internal error)");
    });
    http.set_logger([&server, &log](const httplib::Request& req, const httplib::Response& res) {
        const double seconds = t_started ? std::chrono::duration<double>(Clock::now() - *t_started).count() : 0.0;
        t_started.reset();
        server.metrics().count(res.status, seconds);
        if (!log.on())
            return;
        char when[32];
        const std::time_t now = std::time(nullptr);
        std::tm utc;
        gmtime_r(&now, &utc);
        std::strftime(when, sizeof when, "%d/%b/%Y:%H:%M:%S +0000", &utc);
        char tail[96];
        std::snprintf(tail, sizeof tail, "\" %d %zu %.3f\n", res.status, res.body.size(), seconds * 1000);
        log.add(Loggable(req.remote_addr) + " - - [" + when + "] \"" + Loggable(req.method) + ' ' +
                Loggable(req.target) + ' ' + Loggable(req.version) + tail);
    });

    if (!http.bind_to_port(arguments.host, arguments.port)) {
        std::fprintf(stderr, "%s: cannot listen on %s:%d (%s)\n", kProgram, arguments.host.c_str(), arguments.port,
                     std::strerror(errno ? errno : EADDRINUSE));
        return kExitFailed;
    }
    // cpp-httplib listens with a backlog of 5: connections that come in a
    // burst beyond it have their SYN dropped, and the client sends it again
    // only a second later (then three), so a page opening many diagrams at
    // once waited seconds. Listening again on the bound socket raises the
    // backlog to the system's bound; the connections beyond --connections
    // wait there, as they are meant to.
    if (listening != INVALID_SOCKET)
        ::listen(listening, SOMAXCONN);
    // Stopping: no new connection is taken; each request in flight is
    // answered (its connection then closes), and the threads end.
    std::atomic<bool> stopped{false};
    std::mutex stopMutex;
    std::condition_variable stopDone;
    std::thread stopper([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // A signal may come before the server listens: then it is stopped
        // once it does, or not at all when it ends on its own.
        std::unique_lock lock(stopMutex);
        while (!stopped) {
            if (http.is_running()) {
                http.stop();
                break;
            }
            stopDone.wait_for(lock, std::chrono::milliseconds(50));
        }
    });
    std::fprintf(stderr, "%s: listening on %s:%d\n", kProgram, arguments.host.c_str(), arguments.port);
    const bool listened = http.listen_after_bind();
    {
        const std::lock_guard lock(stopMutex);
        stopped = true;
    }
    stopDone.notify_all();
    // The stopper waits for a signal still when the server ended on its
    // own: send it one.
    if (!listened)
        pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return listened ? kExitOk : kExitFailed;
}

} // namespace

} // namespace zelvanto

using namespace zelvanto;

int main(int argc, char** argv)
{
    qInstallMessageHandler(QtMessage);
    ServeArguments arguments;
    const std::string message = ParseArguments(argc, argv, arguments);
    if (message == "help") {
        std::fputs(kUsage, stdout);
        return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
    }
    if (message == "version") {
        std::printf("%s %s\n", kProgram, ZELVANTO_VERSION);
        return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
    }
    if (!message.empty()) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgram, message.c_str(), kProgram);
        return kExitUsage;
    }
    try {
        return Serve(arguments);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: cannot go on (%s)\n", kProgram, std::strerror(ENOMEM));
        return kExitFailed;
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "%s: cannot go on (%s)\n", kProgram, error.what());
        return kExitFailed;
    }
}
