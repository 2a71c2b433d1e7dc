// zelvanto-serve as a site runs it: the real program on a loopback port the
// test chooses, asked over HTTP. Its images are held to the bytes the real
// zelvanto-render writes for the same options; its queue is filled, and
// its stopping watched, through a hold on its drawing threads that the test
// releases, so that nothing depends on how fast anything runs.
#include "support/Sanitizers.h"

#include <httplib.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace {

const QString kBinDir = qEnvironmentVariable("ZELVANTO_BIN_DIR");
const QString kServeExe = kBinDir + "/zelvanto-serve";
const QString kRenderExe = kBinDir + "/zelvanto-render";

const std::string kStart = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";
// A middle game with pieces in hand and promoted pieces.
const std::string kMiddle = "ln1g3nl/1ks1g1r2/1pppp1b1p/p4pp2/7P1/P1P1P1P2/1PBP1P2P/1S1K1S1R1/LN1G1G1NL w Ps 24";

// '%XX' for every byte but the unreserved ones, as a browser quotes a value.
std::string Quote(const std::string& text)
{
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            out += escape;
        }
    }
    return out;
}

// A port no one listens on now: the system's choice for a socket bound to
// port 0, let go again.
int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        qFatal("cannot find a free port");
    const int port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Polls until done() holds, up to a bound far beyond what any machine needs
// (a sanitizer build included); false when it never did.
template <class Done> bool PollUntil(Done done)
{
    for (int i = 0; i < 6000; ++i) {
        if (done())
            return true;
        QThread::msleep(10);
    }
    return false;
}

// The program, listening on a port of its own, stopped with SIGKILL if a
// test leaves it running.
class ServeProcess {
public:
    explicit ServeProcess(const QStringList& extra = {}, bool held = false, const QString& exe = kServeExe)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (held)
            environment.insert("ZELVANTO_SERVE_TEST_HOLD", "1");
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The system may give the chosen port to another in between: a few
        // tries with another one.
        for (int attempt = 0; attempt < 5; ++attempt) {
            m_port = FreePort();
            m_process.start(exe, QStringList{"--listen", "127.0.0.1:" + QString::number(m_port)} + extra);
            if (!m_process.waitForStarted())
                qFatal("cannot start %s", qPrintable(exe));
            if (PollUntil([this] { return m_process.state() != QProcess::Running || client().Get("/healthz"); }) &&
                m_process.state() == QProcess::Running)
                return;
            m_process.waitForFinished();
        }
        qFatal("zelvanto-serve did not start listening");
    }
    ~ServeProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    httplib::Client client() const
    {
        httplib::Client c("127.0.0.1", m_port);
        c.set_url_encode(false); // the targets are written quoted as a test means them
        c.set_read_timeout(120, 0);
        return c;
    }
    // A metric's value from /metrics, or -1.
    double metric(const std::string& name) const
    {
        const httplib::Result got = client().Get("/metrics");
        if (!got)
            return -1;
        const std::string& text = got->body;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            const std::string line = text.substr(at, end - at);
            at = end + 1;
            if (line.starts_with(name + ' '))
                return std::stod(line.substr(name.size() + 1));
        }
        return -1;
    }
    // Lets one held drawing go on.
    void release(int count = 1) { m_process.write(QByteArray(count, 'x')), m_process.waitForBytesWritten(); }
    QProcess& process() { return m_process; }
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

// The renderer's file for args, written with -o into a scratch folder.
QByteArray Rendered(const QStringList& args, const QByteArray& input = {})
{
    QTemporaryDir dir;
    const QString output = dir.path() + "/out";
    QProcess render;
    render.start(kRenderExe, args + QStringList{"-o", output});
    if (!input.isEmpty())
        render.write(input);
    render.closeWriteChannel();
    if (!render.waitForFinished(120000) || render.exitCode() != 0)
        qFatal("zelvanto-render %s failed: %s", qPrintable(args.join(' ')), render.readAllStandardError().constData());
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("zelvanto-render wrote no file");
    return file.readAll();
}

QByteArray Bytes(const std::string& text) { return QByteArray(text.data(), qsizetype(text.size())); }

const char* const kRecord = "#KIF version=2.0 encoding=UTF-8\n"
                            "手合割：平手\n"
                            "先手：先手の人\n"
                            "後手：後手の人\n"
                            "手数----指手---------消費時間--\n"
                            "   1 ７六歩(77)\n"
                            "   2 ３四歩(33)\n"
                            "   3 ２二角成(88)\n"
                            "   4 同　銀(31)\n"
                            "   5 ４五角打\n";

} // namespace

class TestServe : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(kServeExe).isExecutable(), qPrintable(kServeExe));
        QVERIFY2(QFileInfo(kRenderExe).isExecutable(), qPrintable(kRenderExe));
        m_server = std::make_unique<ServeProcess>();
    }
    void cleanupTestCase() { m_server.reset(); }

    // The same options asked of the server and of the renderer give the same
    // bytes, in every style and format, through each endpoint.
    void sameBytesAsTheRenderer_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("renderArgs");
        QTest::addColumn<QString>("contentType");
        const QString start = QString::fromStdString(kStart);
        const QString middle = QString::fromStdString(kMiddle);
        const QString moves = "position startpos moves 7g7f 3c3d 8h2b+";
        QTest::newRow("pictures, plain") << "GET" << QString::fromStdString("/diagram?sfen=" + Quote(kStart))
                                         << QStringList{"--sfen", start} << "image/png";
        QTest::newRow("pictures, USI moves, flipped, scaled, last move marked")
            << "GET"
            << QString::fromStdString("/diagram?sfen=" + Quote(moves.toStdString()) +
                                      "&flip=on&scale=2&last-move=on&blend=off")
            << QStringList{"--sfen", moves, "--flip", "--scale", "2", "--last-move"} << "image/png";
        QTest::newRow("pictures, wood set, hands and names")
            << "GET"
            << QString::fromStdString("/diagram?set=wood&hands=on&black=" + Quote("先手の人") +
                                      "&sfen=" + Quote(kMiddle))
            << QStringList{"--set", "wood", "--hands", "--black", "先手の人", "--sfen", middle} << "image/png";
        QTest::newRow("book, 600 px, title and automatic caption")
            << "GET"
            << QString::fromStdString("/diagram?style=book&size=600&title=" + Quote("第1図") +
                                      "&caption-auto=on&sfen=" + Quote(moves.toStdString()))
            << QStringList{"--style", "book", "--size", "600", "--title", "第1図", "--caption-auto", "--sfen", moves}
            << "image/png";
        QTest::newRow("book as SVG") << "GET"
                                     << QString::fromStdString("/diagram?style=book&format=svg&sfen=" + Quote(kMiddle))
                                     << QStringList{"--style", "book", "--format", "svg", "--sfen", middle}
                                     << "image/svg+xml; charset=utf-8";
        QTest::newRow("book as PDF") << "GET"
                                     << QString::fromStdString("/diagram?style=book&format=pdf&sfen=" + Quote(kStart))
                                     << QStringList{"--style", "book", "--format", "pdf", "--sfen", start}
                                     << "application/pdf";
        QTest::newRow("/sfen with every parameter")
            << "GET"
            << QString::fromStdString("/sfen?sfen=" + Quote(kMiddle) + "&lm=76&sname=" + Quote("羽生") +
                                      "&gname=" + Quote("森内") + "&title=" + Quote("第2図") + "&mt=on&piece=kanji")
            << QStringList{"--style", "book", "--size",  "400",  "--hands", "--sfen", middle,      "--mark", "76",
                           "--black", "羽生", "--white", "森内", "--title", "第2図",  "--caption", "24 手目"}
            << "image/png";
        QTest::newRow("/sfen, the board alone, quoted twice, ignored parameters")
            << "GET"
            << QString::fromStdString(
                   "/sfen?sfen=" + Quote(Quote("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL")) +
                   "&lm=00&fontsize=12&arrow=on&whatever=1")
            << QStringList{"--style", "book", "--size", "400", "--hands", "--sfen", start} << "image/png";
        QTest::newRow("POST a KIF record, move 3")
            << "POST"
            << "/diagram?move=3&hands=on" << QStringList{"--move", "3", "--hands", "-"} << "image/png";
    }
    void sameBytesAsTheRenderer()
    {
        QFETCH(QString, method);
        QFETCH(QString, target);
        QFETCH(QStringList, renderArgs);
        QFETCH(QString, contentType);
        httplib::Client client = m_server->client();
        const bool post = method == "POST";
        // A client that takes compressed answers gets the same bytes: one
        // strong ETag names one representation.
        const httplib::Headers headers = {{"Accept-Encoding", "gzip, deflate, br"}};
        client.set_decompress(false);
        const httplib::Result got = post
            ? client.Post(target.toStdString().c_str(), headers, kRecord, std::strlen(kRecord), "text/plain")
            : client.Get(target.toStdString().c_str(), headers);
        QVERIFY(got);
        QVERIFY2(got->status == 200, got->body.c_str());
        QCOMPARE(QString::fromStdString(got->get_header_value("Content-Type")), contentType);
        QVERIFY(!got->has_header("Content-Encoding"));
        QCOMPARE(Bytes(got->body), Rendered(renderArgs, post ? QByteArray(kRecord) : QByteArray()));
        QCOMPARE(got->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
    }

    // A command line that cannot be used ends the program at once, status
    // 2, with one line that says why; a port that is taken, status 1.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "unknown option '--bogus'";
        QTest::newRow("unknown option with a value") << QStringList{"--bogus=1"} << 2 << "unknown option '--bogus=1'";
        QTest::newRow("no value") << QStringList{"--queue"} << 2 << "'--queue' needs a value";
        QTest::newRow("no port") << QStringList{"--listen", "127.0.0.1"} << 2 << "invalid address";
        QTest::newRow("port 0") << QStringList{"--listen=127.0.0.1:0"} << 2 << "invalid address";
        QTest::newRow("no threads") << QStringList{"--threads", "0"} << 2 << "invalid thread count '0'";
        QTest::newRow("a queue of letters") << QStringList{"--queue", "ten"} << 2 << "invalid queue length";
        QTest::newRow("a log elsewhere") << QStringList{"--access-log", "/var/log/x"} << 2 << "off or stderr";
        QTest::newRow("a port in use") << QStringList{"--listen", "127.0.0.1:" + QString::number(m_server->port())} << 1
                                       << "cannot listen on 127.0.0.1:";
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, says);
        QProcess serve;
        serve.start(kServeExe, args);
        QVERIFY(serve.waitForFinished(120000));
        QCOMPARE(serve.exitStatus(), QProcess::NormalExit);
        QCOMPARE(serve.exitCode(), status);
        const QString err = QString::fromUtf8(serve.readAllStandardError());
        QVERIFY2(err.contains(says), qPrintable(err));
    }

    // Every way a request can be wrong: its status, and one line of plain
    // text that says why, never kept by a cache.
    void errors_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        const QString sfen = QString::fromStdString("sfen=" + Quote(kStart));
        QTest::newRow("no such path") << "GET"
                                      << "/diagram.png" << 404 << "no such path";
        QTest::newRow("a path that leads up") << "GET"
                                              << "/../etc/passwd" << 404 << "no such path";
        QTest::newRow("PUT") << "PUT"
                             << "/sfen?" + sfen << 405 << "not allowed";
        QTest::newRow("POST to /sfen") << "POST"
                                       << "/sfen?" + sfen << 405 << "not allowed";
        QTest::newRow("DELETE") << "DELETE"
                                << "/diagram" << 405 << "not allowed";
        QTest::newRow("no position") << "GET"
                                     << "/diagram?flip=on" << 400 << "'sfen' is required";
        QTest::newRow("no position, /sfen") << "GET"
                                            << "/sfen?title=x" << 400 << "'sfen' is required";
        QTest::newRow("malformed position") << "GET"
                                            << "/diagram?sfen=lnsgk%2F9" << 400 << "cannot read position";
        QTest::newRow("five SFEN fields") << "GET"
                                          << "/sfen?sfen=9%2F9%2F9%2F9%2F9%2F9%2F9%2F9%2F9+b+-+1+x" << 400 << "four";
        QTest::newRow("unknown option") << "GET"
                                        << "/diagram?" + sfen + "&colour=red" << 400 << "unknown option 'colour'";
        QTest::newRow("an option naming a folder") << "GET"
                                                   << "/diagram?" + sfen + "&dir=%2Fetc" << 400 << "names files";
        QTest::newRow("an option naming a file") << "GET"
                                                 << "/diagram?" + sfen + "&map=%2Fetc%2Fpasswd" << 400 << "names files";
        QTest::newRow("output") << "GET"
                                << "/diagram?" + sfen + "&o=x.png" << 400 << "names files";
        QTest::newRow("a set outside sets/") << "GET"
                                             << "/diagram?" + sfen + "&set=..%2F..%2Fetc" << 400 << "invalid set name";
        QTest::newRow("a set there is not") << "GET"
                                            << "/diagram?" + sfen + "&set=plastic" << 400 << "no set 'plastic'";
        QTest::newRow("yes for on") << "GET"
                                    << "/diagram?" + sfen + "&flip=yes" << 400 << "takes on or off";
        QTest::newRow("a renderer's own error")
            << "GET"
            << "/diagram?" + sfen + "&size=500" << 400 << "only applies to --style book";
        QTest::newRow("over 2048 pixels wide") << "GET"
                                               << "/diagram?" + sfen + "&style=book&size=3000" << 400 << "2048";
        QTest::newRow("over 2048 pixels tall") << "GET"
                                               << "/diagram?" + sfen + "&style=book&size=2048&title=x" << 400 << "2048";
        QTest::newRow("pieces that are not there") << "GET"
                                                   << "/sfen?" + sfen + "&piece=alphabet" << 400 << "only kanji";
        QTest::newRow("turn neither on nor off") << "GET"
                                                 << "/sfen?" + sfen + "&turn=1" << 400 << "on or off";
        QTest::newRow("a broken escape") << "GET"
                                         << "/diagram?" + sfen + "&title=100%" << 400 << "malformed";
        QTest::newRow("not UTF-8") << "GET"
                                   << "/diagram?" + sfen + "&title=%93%FA" << 400 << "not UTF-8";
        QTest::newRow("a NUL") << "GET"
                               << "/diagram?" + sfen + "&title=a%00b" << 400 << "NUL";
        QTest::newRow("a parameter twice") << "GET"
                                           << "/diagram?" + sfen + "&flip=on&flip=off" << 400 << "twice";
        QTest::newRow("a POST with sfen") << "POST"
                                          << "/diagram?" + sfen << 400 << "body";
        QTest::newRow("a POST of nothing") << "POST"
                                           << "/diagram?hands=on" << 400 << "empty";
        QTest::newRow("a URL over 8 KiB") << "GET"
                                          << "/diagram?" + sfen + "&title=" + QString(9000, 'a') << 414 << "8 KiB";
        QTest::newRow("a body over 1 MiB") << "POST"
                                           << "/diagram?big" << 413 << "1 MiB";
    }
    void errors()
    {
        QFETCH(QString, method);
        QFETCH(QString, target);
        QFETCH(int, status);
        QFETCH(QString, says);
        httplib::Client client = m_server->client();
        const std::string path = target.toStdString();
        const httplib::Result got = [&] {
            if (method == "GET")
                return client.Get(path.c_str());
            if (method == "PUT")
                return client.Put(path.c_str(), "x", "text/plain");
            if (method == "DELETE")
                return client.Delete(path.c_str());
            if (target.endsWith("?big"))
                return client.Post(path.c_str(), std::string(1024 * 1024 + 1, 'x'), "text/plain");
            return client.Post(path.c_str(), target.contains("sfen=") ? "x" : "", "text/plain");
        }();
        QVERIFY(got);
        QCOMPARE(got->status, status);
        const QString body = QString::fromStdString(got->body);
        QVERIFY2(body.contains(says), qPrintable(body));
        QVERIFY2(body.endsWith('\n') && body.count('\n') == 1, qPrintable(body));
        QCOMPARE(got->get_header_value("Cache-Control"), "no-store");
        QVERIFY(got->get_header_value("Content-Type").starts_with("text/plain"));
        // The server is still there for the next request.
        QVERIFY(client.Get("/healthz"));
    }

    // A set the server cannot draw with is the server's fault: 500, and
    // neither answer says where the program folder is.
    void brokenSet()
    {
        QTemporaryDir folder;
        const QString exe = folder.path() + "/zelvanto-serve";
        QVERIFY(QFile::copy(kServeExe, exe));
        QVERIFY(QFile::copy(kBinDir + "/board.png", folder.path() + "/board.png")); // no pieces.map, no image/
        ServeProcess server({}, false, exe);
        const httplib::Result noMap = server.client().Get(("/diagram?sfen=" + Quote(kStart)).c_str());
        QVERIFY(noMap);
        QCOMPARE(noMap->status, 500);
        QVERIFY2(noMap->body.find("set") != std::string::npos, noMap->body.c_str());
        QVERIFY2(noMap->body.find(folder.path().toStdString()) == std::string::npos, noMap->body.c_str());
        QCOMPARE(noMap->get_header_value("Cache-Control"), "no-store");
        // A layout needs no map: its pictures, missing, are left out, as
        // the renderer leaves them out.
        QString layout;
        for (int i = 0; i < 81; ++i)
            layout += "a.png\n";
        const httplib::Result drawn = server.client().Post("/diagram", layout.toStdString(), "text/plain");
        QVERIFY(drawn);
        QVERIFY2(drawn->status == 200, drawn->body.c_str());
        QCOMPARE(drawn->get_header_value("Content-Type"), "image/png");
    }

    // The same link gives the same bytes and the same strong tag, however
    // its parameters are written; a client holding the tag gets 304; HEAD
    // says what GET would, without the body.
    void caching()
    {
        httplib::Client client = m_server->client();
        const std::string link = "/diagram?sfen=" + Quote(kMiddle) + "&hands=on&flip=on";
        const httplib::Result first = client.Get(link.c_str());
        QVERIFY(first && first->status == 200);
        const std::string etag = first->get_header_value("ETag");
        QVERIFY2(etag.size() > 2 && etag.front() == '"' && etag.back() == '"', etag.c_str());
        const double hits = m_server->metric("zelvanto_cache_hits_total");

        const httplib::Result again =
            client.Get(("/diagram?flip=on&blend=off&hands=on&sfen=" + Quote(kMiddle)).c_str());
        QVERIFY(again && again->status == 200);
        QCOMPARE(again->get_header_value("ETag"), etag);
        QCOMPARE(Bytes(again->body), Bytes(first->body));
        QCOMPARE(m_server->metric("zelvanto_cache_hits_total"), hits + 1);

        const httplib::Result other = client.Get(("/diagram?sfen=" + Quote(kMiddle) + "&hands=on").c_str());
        QVERIFY(other && other->status == 200);
        QVERIFY(other->get_header_value("ETag") != etag);

        for (const std::string& header : {etag, "\"0000\", " + etag, "W/" + etag, std::string("*")}) {
            const httplib::Result notModified = client.Get(link.c_str(), {{"If-None-Match", header}});
            QVERIFY(notModified);
            QCOMPARE(notModified->status, 304);
            QVERIFY(notModified->body.empty());
            QCOMPARE(notModified->get_header_value("ETag"), etag);
        }
        const httplib::Result stale = client.Get(link.c_str(), {{"If-None-Match", "\"0000\""}});
        QVERIFY(stale && stale->status == 200);

        const httplib::Result head = client.Head(link.c_str());
        QVERIFY(head && head->status == 200);
        QVERIFY(head->body.empty());
        QCOMPARE(head->get_header_value("ETag"), etag);
        QCOMPARE(head->get_header_value("Content-Length"), std::to_string(first->body.size()));

        // Not images: never kept.
        for (const char* path : {"/healthz", "/metrics"}) {
            const httplib::Result got = client.Get(path);
            QVERIFY(got && got->status == 200);
            QCOMPARE(got->get_header_value("Cache-Control"), "no-store");
        }
        const httplib::Result metrics = client.Get("/metrics");
        for (const char* name : {"zelvanto_requests_total{code=\"200\"}", "zelvanto_requests_total{code=\"304\"}",
                                 "zelvanto_request_duration_seconds_bucket{le=\"+Inf\"}", "zelvanto_cache_misses_total",
                                 "zelvanto_rejected_total", "zelvanto_requests_waiting"})
            QVERIFY2(metrics->body.find(name) != std::string::npos, name);
    }

    // One drawing thread held, one request waiting: the next is turned away
    // at once with 503 and Retry-After, and both held requests are still
    // answered once the thread goes on.
    void fullQueueGives503()
    {
        ServeProcess server({"--threads", "1", "--queue", "1", "--queue-wait", "3600000"}, true);
        const auto ask = [&server](const std::string& sfen) {
            return std::async(std::launch::async, [&server, sfen] {
                const httplib::Result got = server.client().Get(("/diagram?sfen=" + Quote(sfen)).c_str());
                return got ? got->status : -1;
            });
        };
        std::future<int> drawing = ask(kStart);
        QVERIFY(PollUntil([&] { return server.metric("zelvanto_requests_drawing") == 1; }));
        std::future<int> waiting = ask(kMiddle);
        QVERIFY(PollUntil([&] { return server.metric("zelvanto_requests_waiting") == 1; }));

        const httplib::Result turnedAway =
            server.client().Get(("/diagram?sfen=" + Quote("position startpos moves 7g7f")).c_str());
        QVERIFY(turnedAway);
        QCOMPARE(turnedAway->status, 503);
        QCOMPARE(turnedAway->get_header_value("Retry-After"), "1");
        QCOMPARE(turnedAway->get_header_value("Cache-Control"), "no-store");
        QCOMPARE(server.metric("zelvanto_rejected_total"), 1.0);
        // What needs no drawing is still answered.
        QVERIFY(server.client().Get("/healthz"));

        server.release(2);
        QCOMPARE(drawing.get(), 200);
        QCOMPARE(waiting.get(), 200);
    }

    // A request that waited in the queue past --queue-wait is answered 503
    // when its turn comes, not drawn. The test holds the one drawing thread
    // and lets more than the budget pass after the request is seen queued,
    // so the outcome does not depend on how fast anything runs.
    void waitOverBudgetGives503()
    {
        ServeProcess server({"--threads", "1", "--queue", "4", "--queue-wait", "1"}, true);
        std::future<int> drawing = std::async(std::launch::async, [&server] {
            const httplib::Result got = server.client().Get(("/diagram?sfen=" + Quote(kStart)).c_str());
            return got ? got->status : -1;
        });
        QVERIFY(PollUntil([&] { return server.metric("zelvanto_requests_drawing") == 1; }));
        std::future<httplib::Result> late = std::async(
            std::launch::async, [&server] { return server.client().Get(("/diagram?sfen=" + Quote(kMiddle)).c_str()); });
        QVERIFY(PollUntil([&] { return server.metric("zelvanto_requests_waiting") == 1; }));
        QElapsedTimer queued;
        queued.start();
        QVERIFY(PollUntil([&] { return queued.elapsed() > 20; }));
        server.release();
        QCOMPARE(drawing.get(), 200);
        const httplib::Result answered = late.get();
        QVERIFY(answered);
        QCOMPARE(answered->status, 503);
        QCOMPARE(answered->get_header_value("Retry-After"), "1");
        QVERIFY2(answered->body.find("waited too long") != std::string::npos, answered->body.c_str());
        QCOMPARE(server.metric("zelvanto_rejected_total"), 1.0);
    }

    // SIGTERM: no new connection is taken, the request being drawn is still
    // answered in full, and the program ends with status 0.
    void sigtermDrains()
    {
        ServeProcess server({"--threads", "1"}, true);
        std::future<httplib::Result> inFlight = std::async(
            std::launch::async, [&server] { return server.client().Get(("/diagram?sfen=" + Quote(kMiddle)).c_str()); });
        QVERIFY(PollUntil([&] { return server.metric("zelvanto_requests_drawing") == 1; }));
        QCOMPARE(::kill(static_cast<pid_t>(server.process().processId()), SIGTERM), 0);
        QVERIFY(PollUntil([&] { return !server.client().Get("/healthz"); }));
        server.release();
        const httplib::Result answered = inFlight.get();
        QVERIFY(answered);
        QCOMPARE(answered->status, 200);
        QCOMPARE(Bytes(answered->body), Rendered({"--sfen", QString::fromStdString(kMiddle)}));
        QVERIFY(server.process().waitForFinished(120000));
        QCOMPARE(server.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.process().exitCode(), 0);
    }

    // A burst of connections, as a page of many diagrams opens, waits in
    // the system's backlog while the server is busy: with the server
    // stopped, every one still completes its handshake there. A backlog of
    // 5 dropped the rest's SYNs, and a client sent each again only a
    // second later, then three.
    void burstWaitsInTheBacklog()
    {
        ServeProcess server;
        const auto pid = static_cast<pid_t>(server.process().processId());
        QCOMPARE(::kill(pid, SIGSTOP), 0);
        constexpr int kBurst = 64;
        std::vector<int> sockets;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(server.port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int n = 0; n < kBurst; ++n) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            QVERIFY(fd >= 0);
            sockets.push_back(fd);
            const int started = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            QVERIFY(started == 0 || errno == EINPROGRESS);
        }
        // A handshake the backlog holds completes at once; one whose SYN
        // was dropped does not while the server stays stopped.
        const auto connected = [&sockets] {
            for (const int fd : sockets) {
                pollfd watched{fd, POLLOUT, 0};
                if (::poll(&watched, 1, 0) != 1 || !(watched.revents & POLLOUT))
                    return false;
            }
            return true;
        };
        const bool all = PollUntil(connected);
        QCOMPARE(::kill(pid, SIGCONT), 0);
        for (const int fd : sockets)
            ::close(fd);
        QVERIFY2(all, "connections beyond the backlog were left unanswered");
        QVERIFY(server.client().Get("/healthz"));
    }

    // Drawing many distinct positions through a small cache: once warm, the
    // server's memory stays where it was.
    void memoryStaysFlat()
    {
        if (zelvanto::kAddressSanitizer)
            QSKIP("AddressSanitizer holds freed memory back in its quarantine: resident size says nothing of ours");
        ServeProcess server({"--cache-mb", "1", "--threads", "2"});
        const pid_t pid = static_cast<pid_t>(server.process().processId());
        const auto rss = [pid] {
            QFile status(QString("/proc/%1/status").arg(pid));
            if (!status.open(QIODevice::ReadOnly))
                return -1.0;
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmRSS:"))
                    return line.mid(6).trimmed().split(' ').front().toDouble() / 1024; // MiB
            return -1.0;
        };
        httplib::Client client = server.client();
        const auto drawMany = [&client](int from, int to) {
            for (int i = from; i < to; ++i) {
                // A distinct position each time, by the pieces in hand.
                const std::string sfen = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b " +
                    std::to_string(i % 10 + 1) + "P" + std::to_string(i / 10 % 10 + 1) + "p" +
                    std::to_string(i / 100 + 1) + "L 1";
                const std::string style = i / 50 % 2 ? "&style=book&size=400" : "&hands=on";
                const httplib::Result got = client.Get(("/diagram?sfen=" + Quote(sfen) + style).c_str());
                if (!got || got->status != 200)
                    return false;
            }
            return true;
        };
        QVERIFY(drawMany(0, 200));
        const double warm = rss();
        QVERIFY(drawMany(200, 800));
        const double after = rss();
        QVERIFY2(warm > 0 && after < warm + 24,
                 qPrintable(QString("RSS %1 MiB warm, %2 MiB after").arg(warm).arg(after)));
        QVERIFY(server.metric("zelvanto_cache_bytes") <= 1024 * 1024);
    }

private:
    std::unique_ptr<ServeProcess> m_server;
};

QTEST_GUILESS_MAIN(TestServe)
#include "test_serve.moc"
