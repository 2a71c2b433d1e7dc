// The server's query reader, in process: how a query is decoded, what it
// becomes in the renderer's terms, which queries draw the same thing, and
// every way one is refused.
#include "pipeline/DiagramPipeline.h"
#include "serve/ServeQuery.h"
#include "support/FileTestSupport.h"

#include <QtTest>

using namespace zelvanto;

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

QString Shown(const Params& params)
{
    QStringList out;
    for (const auto& [name, value] : params)
        out << QString::fromStdString(name + "=" + value);
    return out.join(" | ");
}

} // namespace

Q_DECLARE_METATYPE(ServeEndpoint)

class TestServeQuery : public QObject {
    Q_OBJECT

private slots:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<bool>("again");
        QTest::addColumn<QString>("expected"); // name=value | …, or "error: " and what it says
        QTest::newRow("plus is a space, %2B a plus")
            << QByteArray("sfen=9%2F+P+b&t=a%2Bb") << false << "sfen=9/ P b | t=a+b";
        QTest::newRow("empty pairs and values") << QByteArray("&a=&&b&") << false << "a= | b=";
        QTest::newRow("only the first = splits") << QByteArray("t=a=b") << false << "t=a=b";
        QTest::newRow("UTF-8 in escapes") << QByteArray("t=%E7%AC%AC1%E5%9B%B3") << false << "t=第1図";
        QTest::newRow("quoted twice, read twice") << QByteArray("sfen=9%252F9+b") << true << "sfen=9/9 b";
        QTest::newRow("quoted twice, read once") << QByteArray("sfen=9%252F9") << false << "sfen=9%2F9";
        QTest::newRow("a plus stays a plus the second time") << QByteArray("sfen=%2BP") << true << "sfen=+P";
        QTest::newRow("a stray percent, read leniently") << QByteArray("t=100%25&u=5%") << true << "t=100% | u=5%";
        QTest::newRow("a stray percent, strictly") << QByteArray("t=5%") << false << "error: malformed";
        QTest::newRow("half an escape") << QByteArray("t=%4") << false << "error: malformed";
        QTest::newRow("not hex") << QByteArray("t=%zz") << false << "error: malformed";
        QTest::newRow("not UTF-8") << QByteArray("t=%FF") << false << "error: 't' is not UTF-8";
        QTest::newRow("a NUL in a name") << QByteArray("a%00=1") << false << "error: holds a NUL";
        QTest::newRow("a NUL made by the second reading") << QByteArray("t=%2500") << true << "error: holds a NUL";
    }
    void decode()
    {
        QFETCH(QByteArray, query);
        QFETCH(bool, again);
        QFETCH(QString, expected);
        const auto params = DecodeQuery(query.toStdString(), again, !again);
        if (expected.startsWith("error: ")) {
            QVERIFY(!params.ok());
            QVERIFY2(QString::fromStdString(params.result().what()).contains(expected.mid(7)),
                     params.result().what().c_str());
        } else {
            QVERIFY2(params.ok(), params.result().what().c_str());
            QCOMPARE(Shown(*params), expected);
        }
    }

    // Queries that must draw the same diagram, and so share a key, and
    // queries that must not.
    void sameDrawing_data()
    {
        QTest::addColumn<ServeEndpoint>("endpoint");
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("same");
        const auto diagram = ServeEndpoint::Diagram;
        const auto sfen = ServeEndpoint::Sfen;
        QTest::newRow("order") << diagram << QByteArray("sfen=startpos&flip=on&hands=on")
                               << QByteArray("hands=on&sfen=startpos&flip=on") << true;
        QTest::newRow("off is left out") << diagram << QByteArray("sfen=startpos&flip=off")
                                         << QByteArray("sfen=startpos") << true;
        QTest::newRow("quoted or not") << diagram << QByteArray("sfen=startpos&title=%E5%9B%B3")
                                       << QByteArray("title=\xE5\x9B\xB3&sfen=startpos") << true;
        QTest::newRow("on is not off") << diagram << QByteArray("sfen=startpos&flip=on") << QByteArray("sfen=startpos")
                                       << false;
        QTest::newRow("a value in a name")
            << diagram << QByteArray("sfen=startpos&title=ab") << QByteArray("sfen=startpos&caption=ab") << false;
        QTest::newRow("/sfen: ignored parameters") << sfen << QByteArray("sfen=9/9/9/9/9/9/9/9/9&fontsize=3&arrow=on")
                                                   << QByteArray("sfen=9/9/9/9/9/9/9/9/9") << true;
        QTest::newRow("/sfen: the board alone is 先手 to move without hands")
            << sfen << QByteArray("sfen=9/9/9/9/9/9/9/9/9") << QByteArray("sfen=9/9/9/9/9/9/9/9/9+b+-+1") << true;
        QTest::newRow("/sfen: lm that is no square")
            << sfen << QByteArray("sfen=9/9/9/9/9/9/9/9/9&lm=0") << QByteArray("sfen=9/9/9/9/9/9/9/9/9&lm=") << true;
        QTest::newRow("/sfen: lm that is one")
            << sfen << QByteArray("sfen=9/9/9/9/9/9/9/9/9&lm=76") << QByteArray("sfen=9/9/9/9/9/9/9/9/9") << false;
        QTest::newRow("/sfen: turn on is the default")
            << sfen << QByteArray("sfen=9/9/9/9/9/9/9/9/9&turn=on") << QByteArray("sfen=9/9/9/9/9/9/9/9/9") << true;
        QTest::newRow("/sfen: turn off") << sfen << QByteArray("sfen=9/9/9/9/9/9/9/9/9&turn=off")
                                         << QByteArray("sfen=9/9/9/9/9/9/9/9/9") << false;
        QTest::newRow("/sfen: mt without a move number") << sfen << QByteArray("sfen=9/9/9/9/9/9/9/9/9+b+-&mt=on")
                                                         << QByteArray("sfen=9/9/9/9/9/9/9/9/9+b+-") << true;
        QTest::newRow("/sfen: mt at move 0") << sfen << QByteArray("sfen=9/9/9/9/9/9/9/9/9+b+-+0&mt=on")
                                             << QByteArray("sfen=9/9/9/9/9/9/9/9/9+b+-+0") << true;
        QTest::newRow("/sfen: mt at move 45") << sfen << QByteArray("sfen=9/9/9/9/9/9/9/9/9+b+-+45&mt=on")
                                              << QByteArray("sfen=9/9/9/9/9/9/9/9/9+b+-+45") << false;
        QTest::newRow("/sfen is not /diagram")
            << diagram << QByteArray("sfen=9/9/9/9/9/9/9/9/9+b+-+1") << QByteArray("sfen=9/9/9/9/9/9/9/9/9") << false;
    }
    void sameDrawing()
    {
        QFETCH(ServeEndpoint, endpoint);
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, same);
        const Expected<ServeRequest> first = ReadServeQuery(endpoint, a.toStdString());
        // The last row asks the same text of the other endpoint.
        const ServeEndpoint other =
            QTest::currentDataTag() == QByteArray("/sfen is not /diagram") ? ServeEndpoint::Sfen : endpoint;
        const Expected<ServeRequest> second = ReadServeQuery(other, b.toStdString());
        QVERIFY2(first.ok(), first.result().what().c_str());
        QVERIFY2(second.ok(), second.result().what().c_str());
        QCOMPARE(first->key == second->key, same);
    }

    // What /sfen asks of the renderer, field by field.
    void sfenOptions()
    {
        const Expected<ServeRequest> request = ReadServeQuery(ServeEndpoint::Sfen,
                                                              "sfen=lnsgkgsnl%2F9%2F9%2F9%2F9%2F9%2F9%2F9%2FLNSGKGSNL+"
                                                              "w+-+45&lm=76&sname=A&gname=B&title=T&mt=on&turn=off");
        QVERIFY2(request.ok(), request.result().what().c_str());
        const RenderOptions& options = request->options;
        const DiagramOptions& diagram = options.diagram;
        QCOMPARE(diagram.style, DiagramStyle::Book);
        QCOMPARE(diagram.width, 400);
        QVERIFY(diagram.hands);
        QCOMPARE(options.sfens, std::vector<std::string>{"lnsgkgsnl/9/9/9/9/9/9/9/LNSGKGSNL w - 45"});
        QCOMPARE(diagram.marks, std::vector<int>{5 * 9 + 2}); // ７六: column 2, row 5
        QCOMPARE(diagram.black, std::optional<std::string>("A"));
        QCOMPARE(diagram.white, std::optional<std::string>("B"));
        QCOMPARE(diagram.title, "T");
        QCOMPARE(diagram.caption, "45 手目");
        QVERIFY(!diagram.markSideToMove);
        QVERIFY(options.files.empty());
    }

    // turn=off leaves the side to move unshaded in the book style's hands;
    // by default the side the SFEN names is shaded, and only it.
    void turnShadesTheSideToMove_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<bool>("rightShaded"); // 先手's hand, on the right
        QTest::addColumn<bool>("leftShaded"); // 後手's hand, on the left
        QTest::newRow("先手 to move") << QByteArray("sfen=4k4/9/9/9/9/9/9/9/4K4+b+-+1") << true << false;
        QTest::newRow("後手 to move") << QByteArray("sfen=4k4/9/9/9/9/9/9/9/4K4+w+-+1") << false << true;
        QTest::newRow("the board alone: 先手") << QByteArray("sfen=4k4/9/9/9/9/9/9/9/4K4") << true << false;
        QTest::newRow("turn=off") << QByteArray("sfen=4k4/9/9/9/9/9/9/9/4K4+w+-+1&turn=off") << false << false;
    }
    void turnShadesTheSideToMove()
    {
        QFETCH(QByteArray, query);
        QFETCH(bool, rightShaded);
        QFETCH(bool, leftShaded);
        Expected<ServeRequest> request = ReadServeQuery(ServeEndpoint::Sfen, query.toStdString());
        QVERIFY2(request.ok(), request.result().what().c_str());
        DiagramOptions& options = request->options.diagram;
        options.dir = file_test::SourceDir().toStdString() + "/res/";
        const DiagramSet set(options);
        const Expected<NotationInput> input = ReadInputSfen(request->options.sfens.front());
        QVERIFY(input.ok());
        const Expected<ResolvedPosition> resolved = ResolvePosition(*input, {}, options, set);
        QVERIFY2(resolved.ok(), resolved.result().cause().c_str());
        const BookContent content = BookContentOf(*resolved, options);
        QVERIFY(content.right.shown && content.left.shown);
        QCOMPARE(content.right.toMove, rightShaded);
        QCOMPARE(content.left.toMove, leftShaded);
    }

    // A POST draws its body: the renderer's standard input.
    void postReadsTheBody()
    {
        const Expected<ServeRequest> request = ReadServeQuery(ServeEndpoint::DiagramPost, "move=3&last-move=on");
        QVERIFY2(request.ok(), request.result().what().c_str());
        QCOMPARE(request->options.files, std::vector<std::string>{"-"});
        QCOMPARE(request->options.diagram.move, std::optional<std::size_t>(3));
        QVERIFY(request->options.diagram.lastMove);
    }

    void refused_data()
    {
        QTest::addColumn<ServeEndpoint>("endpoint");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("says");
        const auto diagram = ServeEndpoint::Diagram;
        const auto post = ServeEndpoint::DiagramPost;
        const auto sfen = ServeEndpoint::Sfen;
        QTest::newRow("/sfen without sfen") << sfen << QByteArray("lm=76") << "'sfen' is required";
        QTest::newRow("/sfen with a blank sfen") << sfen << QByteArray("sfen=+++") << "'sfen' is required";
        QTest::newRow("/sfen with five fields") << sfen << QByteArray("sfen=9+b+-+1+1") << "has 5 fields";
        QTest::newRow("/sfen alphabet pieces") << sfen << QByteArray("sfen=9&piece=alphabet") << "only kanji";
        QTest::newRow("/sfen international pieces") << sfen << QByteArray("sfen=9&piece=international") << "only kanji";
        QTest::newRow("/sfen mt=yes") << sfen << QByteArray("sfen=9&mt=yes") << "'mt' takes on or off";
        QTest::newRow("/diagram without sfen") << diagram << QByteArray("flip=on") << "'sfen' is required";
        QTest::newRow("/diagram with an empty sfen") << diagram << QByteArray("sfen=") << "needs a position";
        for (const char* name : {"dir", "map", "o", "output", "force", "to", "all-moves"})
            QTest::newRow(qPrintable(QString("/diagram %1").arg(name)))
                << diagram << QByteArray("sfen=startpos&") + name + "=x"
                << "names files or outputs";
        QTest::newRow("/diagram help") << diagram << QByteArray("sfen=startpos&help=on") << "unknown option 'help'";
        QTest::newRow("/diagram version")
            << diagram << QByteArray("sfen=startpos&version=on") << "unknown option 'version'";
        QTest::newRow("/diagram dashes") << diagram << QByteArray("sfen=startpos&--flip=on")
                                         << "unknown option '--flip'";
        QTest::newRow("/diagram a nameless value") << diagram << QByteArray("sfen=startpos&=on") << "unknown option ''";
        QTest::newRow("/diagram flip=1") << diagram << QByteArray("sfen=startpos&flip=1") << "takes on or off, not '1'";
        QTest::newRow("/diagram twice") << diagram << QByteArray("sfen=startpos&sfen=startpos") << "given twice";
        QTest::newRow("/diagram book over 2048")
            << diagram << QByteArray("sfen=startpos&style=book&size=2049") << "2048";
        QTest::newRow("/diagram svg of pictures")
            << diagram << QByteArray("sfen=startpos&format=svg") << "add --style book";
        QTest::newRow("/diagram scale 9") << diagram << QByteArray("sfen=startpos&scale=9") << "invalid scale '9'";
        QTest::newRow("/diagram a set up the tree") << diagram << QByteArray("sfen=startpos&set=..") << "invalid set";
        QTest::newRow("POST with sfen") << post << QByteArray("sfen=startpos") << "body";
        QTest::newRow("a message stays one line")
            << diagram << QByteArray("sfen=startpos&a%0Ab=1") << "unknown option 'a?b'";
        QTest::newRow("the renderer's message stays one line")
            << post << QByteArray("move=1%0D%0Ax") << "invalid move number '1??x'";
    }
    void refused()
    {
        QFETCH(ServeEndpoint, endpoint);
        QFETCH(QByteArray, query);
        QFETCH(QString, says);
        const Expected<ServeRequest> request = ReadServeQuery(endpoint, query.toStdString());
        QVERIFY(!request.ok());
        const QString what = QString::fromStdString(request.result().what());
        QVERIFY2(what.contains(says), qPrintable(what));
        QVERIFY(!what.contains('\n'));
    }
};

QTEST_GUILESS_MAIN(TestServeQuery)
#include "test_serve_query.moc"
