#!/usr/bin/env python3
"""bench/serve-urls.py STYLE COUNT [BASE] [SEED]: prints COUNT links, one a
line, to COUNT distinct positions, for zelvanto-serve's benchmark (wrk reads
them through bench/serve-wrk.lua, h2load with -i).

STYLE is pictures (GET /diagram in the picture style with the bundled
12-pixel set and both hands) or book (GET /sfen: the book style at 400 px
with the hands, as existing links ask for it). BASE is put before each path
(default: none, as wrk's script wants; h2load needs http://HOST:PORT).

Each position is a random placement of a random subset of the 40 pieces,
some promoted, the rest in hand, with a random side to move: distinct by
construction (a set remembers what was made), so that no request is
answered from the cache. The same SEED gives the same links."""
import random
import sys
import urllib.parse

PIECES = "KkRrBbGgGgSsSsNnNnLlLlPPPPPPPPPppppppppp"
PROMOTABLE = set("RBSNLPrbsnlp")


def position(rng):
    board = [[""] * 9 for _ in range(9)]
    placed = rng.sample(range(81), rng.randint(14, 40))
    pieces = list(PIECES)
    rng.shuffle(pieces)
    hand = []
    for i, piece in enumerate(pieces):
        if i < len(placed):
            square = placed[i]
            promoted = piece in PROMOTABLE and rng.random() < 0.15
            board[square // 9][square % 9] = ("+" if promoted else "") + piece
        elif piece not in "Kk":
            hand.append(piece)
    rows = []
    for row in board:
        text, empty = "", 0
        for cell in row:
            if not cell:
                empty += 1
                continue
            if empty:
                text += str(empty)
                empty = 0
            text += cell
        rows.append(text + (str(empty) if empty else ""))
    hands = ""
    for kind in "RBGSNLPrbgsnlp":
        n = hand.count(kind)
        hands += (str(n) if n > 1 else "") + kind if n else ""
    side = rng.choice("bw")
    return "%s %s %s %d" % ("/".join(rows), side, hands or "-", rng.randint(1, 200))


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("pictures", "book"):
        sys.exit(__doc__)
    style, count = sys.argv[1], int(sys.argv[2])
    base = sys.argv[3] if len(sys.argv) > 3 else ""
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 26)
    seen = set()
    out = sys.stdout
    while len(seen) < count:
        sfen = position(rng)
        if sfen in seen:
            continue
        seen.add(sfen)
        quoted = urllib.parse.quote(sfen, safe="")
        if style == "pictures":
            out.write("%s/diagram?hands=on&sfen=%s\n" % (base, quoted))
        else:
            out.write("%s/sfen?sfen=%s\n" % (base, quoted))


if __name__ == "__main__":
    main()
