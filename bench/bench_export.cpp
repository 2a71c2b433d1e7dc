// Zelvanto — how soon the export window shows its preview, measured in
// process on the offscreen platform.
//
//   bench_export [program-folder] [record...] [rounds]
//
// For each record (a KIF, CSA … file; by default a short game written here
// and the test data's long game when the source folder is known), prints the
// median and the slowest of:
//   * the first preview: the window input made from the main window's state,
//     the window built, its first diagram drawn and the window painted once,
//     as Ctrl+E does it;
//   * a changed option shown: one control changed, the diagram drawn again
//     and the preview painted, for each of a series of changes that visits
//     both styles, both sets, several sizes and enlargements.
#include "base/AppDir.h"
#include "base/SafeFile.h"
#include "ui/BoardText.h"
#include "ui/ExportDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace zelvanto;

namespace {

const char* const kShortGame = "先手：青山\n後手：黒田\n手合割：平手\n"
                               "手数----指手---------消費時間--\n"
                               "   1 ７六歩(77)\n   2 ３四歩(33)\n   3 ２二角成(88)\n   4 同　銀(31)\n";

struct Figures {
    std::vector<double> ms;
    void print(const char* what) const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        std::printf("  %-44s median %7.1f ms   slowest %7.1f ms   (%zu)\n", what, sorted[sorted.size() / 2],
                    sorted.back(), sorted.size());
    }
};

double Since(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

void Settle() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void Measure(const std::string& name, const BoardText& read, int rounds)
{
    std::printf("%s\n", name.c_str());
    Figures first;
    Figures change;
    for (int round = 0; round < rounds; ++round) {
        ExportSettings settings;
        QElapsedTimer timer;
        timer.start();
        BoardGrid board;
        FillWithBlanks(board);
        AssignCellNames(board, read.names);
        CExportDialog dialog(WindowInput(board, read.facts, read.input, g_appDir), settings);
        dialog.resize(1000, 760);
        dialog.show();
        dialog.repaint();
        Settle();
        first.ms.push_back(Since(timer));

        const auto spin = [&](int maximum) {
            for (QSpinBox* box : dialog.findChildren<QSpinBox*>())
                if (box->maximum() == maximum)
                    return box;
            return static_cast<QSpinBox*>(nullptr);
        };
        // Each change as a user makes it, then the preview painted.
        const std::vector<std::function<void()>> changes = {
            [&] { dialog.HandsBox()->setCurrentIndex(0); },
            [&] { dialog.CaptionBox()->setCurrentIndex(1); },
            [&] { spin(kMaxBookWidth)->setValue(400); },
            [&] { dialog.StyleBox()->setCurrentIndex(1); }, // pictures
            [&] { spin(kMaxScale)->setValue(3); },
            [&] { dialog.SetBox()->setCurrentIndex(dialog.SetBox()->count() - 1); }, // the last set
            [&] { spin(kMaxScale)->setValue(1); },
            [&] { dialog.HandsBox()->setCurrentIndex(2); },
            [&] { dialog.SetBox()->setCurrentIndex(0); },
            [&] { dialog.StyleBox()->setCurrentIndex(0); }, // book again
            [&] { dialog.CaptionField()->setText(QStringLiteral("【問題図】")); },
            [&] { dialog.CaptionBox()->setCurrentIndex(2); },
            [&] { dialog.FirstNameField()->setText(QStringLiteral("赤井")); },
        };
        for (size_t n = 0; n < changes.size(); ++n) {
            timer.restart();
            changes[n]();
            dialog.Preview()->repaint();
            Settle();
            change.ms.push_back(Since(timer));
            if (round == 0 && change.ms.back() > 50)
                std::printf("  (first round: change %zu took %.1f ms)\n", n + 1, change.ms.back());
        }
        // Larger drawings: the widths a print or a large screen asks for.
        for (const int width : {1600, 2400}) {
            timer.restart();
            spin(kMaxBookWidth)->setValue(width);
            dialog.Preview()->repaint();
            Settle();
            change.ms.push_back(Since(timer));
            if (round == 0 && change.ms.back() > 50)
                std::printf("  (first round: width %d took %.1f ms)\n", width, change.ms.back());
        }
    }
    first.print("first preview (Ctrl+E to painted)");
    change.print("a changed option shown");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_appDir = argc > 1 ? std::string(argv[1]) : std::string(ZELVANTO_BENCH_APP_DIR);
    if (g_appDir.back() != '/')
        g_appDir += '/';
    std::vector<std::string> files;
    int rounds = 20;
    for (int n = 2; n < argc; ++n) {
        const std::string arg = argv[n];
        if (!arg.empty() && std::all_of(arg.begin(), arg.end(), [](char c) { return c >= '0' && c <= '9'; }))
            rounds = std::max(1, std::stoi(arg));
        else
            files.push_back(arg);
    }
    std::vector<std::pair<std::string, BoardText>> inputs;
    inputs.emplace_back("a four-move game with pieces in hand", ReadBoardText(kShortGame, "game.kif", g_appDir));
    if (files.empty())
        files.push_back(std::string(ZELVANTO_SOURCE_DIR) + "/tests/position/data/long-game.kif");
    for (const std::string& file : files)
        inputs.emplace_back(file, ReadBoardFile(file, g_appDir));
    for (const auto& [name, read] : inputs) {
        if (read.outcome != BoardText::Outcome::Board) {
            std::fprintf(stderr, "bench_export: %s holds no position the window reads\n", name.c_str());
            return 1;
        }
        Measure(name, read, rounds);
    }
    return 0;
}
