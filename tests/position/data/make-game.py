#!/usr/bin/env python3
"""Makes the long test game of tests/position/data: one game of shogi, played
by a seeded random player that knows the rules (piece moves, check, the drop
rules, forced promotion), written as KIF (CP932), CSA and USI, with the SFEN
of every position after it.

The game is not a good one, only a legal-looking one with captures, drops,
promotions, a declined promotion and recaptures (同). The SFENs come from
this script's own board, not from the readers under test, so they are an
independent account of every position.

    python3 make-game.py [SEED]     # writes game.kif game.csa game.usi game.sfens
"""
import random
import sys
from pathlib import Path

FIRST, SECOND = 0, 1
LETTERS = {'K': 'OU', 'R': 'HI', 'B': 'KA', 'G': 'KI', 'S': 'GI', 'N': 'KE', 'L': 'KY', 'P': 'FU'}
PROMOTED_CSA = {'R': 'RY', 'B': 'UM', 'S': 'NG', 'N': 'NK', 'L': 'NY', 'P': 'TO'}
KANJI = {'K': '玉', 'R': '飛', 'B': '角', 'G': '金', 'S': '銀', 'N': '桂', 'L': '香', 'P': '歩'}
PROMOTED_KANJI = {'R': '龍', 'B': '馬', 'S': '成銀', 'N': '成桂', 'L': '成香', 'P': 'と'}
VALUE = {'K': 0, 'R': 10, 'B': 8, 'G': 6, 'S': 5, 'N': 4, 'L': 3, 'P': 1}
ZEN = '０１２３４５６７８９'
KAN = '〇一二三四五六七八九'
HAND_ORDER = 'RBGSNLP'

GOLD_STEPS = [(0, -1), (-1, -1), (1, -1), (-1, 0), (1, 0), (0, 1)]
STEPS = {
    'K': [(dx, dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1) if dx or dy],
    'G': GOLD_STEPS,
    'S': [(0, -1), (-1, -1), (1, -1), (-1, 1), (1, 1)],
    'N': [(-1, -2), (1, -2)],
    'P': [(0, -1)],
}
SLIDES = {
    'R': [(0, -1), (0, 1), (-1, 0), (1, 0)],
    'B': [(-1, -1), (1, -1), (-1, 1), (1, 1)],
    'L': [(0, -1)],
}


class Piece:
    def __init__(self, side, kind, promoted=False):
        self.side, self.kind, self.promoted = side, kind, promoted

    def code(self):
        letter = self.kind if self.side == FIRST else self.kind.lower()
        return ('+' if self.promoted else '') + letter


def start_board():
    board = {}
    back = 'LNSGKGSNL'
    for i, kind in enumerate(back):
        f = 9 - i
        board[(f, 1)] = Piece(SECOND, kind)
        board[(f, 9)] = Piece(FIRST, kind)
    for f in range(1, 10):
        board[(f, 3)] = Piece(SECOND, 'P')
        board[(f, 7)] = Piece(FIRST, 'P')
    board[(8, 2)] = Piece(SECOND, 'R')
    board[(2, 2)] = Piece(SECOND, 'B')
    board[(8, 8)] = Piece(FIRST, 'B')
    board[(2, 8)] = Piece(FIRST, 'R')
    return board


def on_board(f, r):
    return 1 <= f <= 9 and 1 <= r <= 9


def targets(board, sq, piece):
    """Squares the piece on sq attacks (moves to, ignoring what is there but
    stopping slides at the first piece)."""
    f, r = sq
    # Steps are written for 先手, whose forward is towards rank 1 (dy < 0);
    # 後手's are mirrored. Every set of steps is symmetric in files.
    flip = 1 if piece.side == FIRST else -1
    kind = piece.kind
    steps, slides = [], []
    if piece.promoted and kind in 'SNLP':
        steps = GOLD_STEPS
    elif piece.promoted and kind == 'R':
        slides, steps = SLIDES['R'], STEPS['K']
    elif piece.promoted and kind == 'B':
        slides, steps = SLIDES['B'], STEPS['K']
    else:
        steps, slides = STEPS.get(kind, []), SLIDES.get(kind, [])
    out = []
    for dx, dy in steps:
        t = (f + dx, r + dy * flip)
        if on_board(*t):
            out.append(t)
    for dx, dy in slides:
        ddy = dy * flip
        t = (f + dx, r + ddy)
        while on_board(*t):
            out.append(t)
            if t in board:
                break
            t = (t[0] + dx, t[1] + ddy)
    return out


def king_square(board, side):
    for sq, p in board.items():
        if p.side == side and p.kind == 'K':
            return sq
    return None


def attacked(board, sq, by):
    for s, p in list(board.items()):
        if p.side == by and sq in targets(board, s, p):
            return True
    return False


def in_zone(side, r):
    return r <= 3 if side == FIRST else r >= 7


def must_promote(side, kind, r):
    last = 1 if side == FIRST else 9
    if kind in 'PL' and r == last:
        return True
    if kind == 'N' and (r == last or r == last + (1 if side == FIRST else -1)):
        return True
    return False


class Game:
    def __init__(self):
        self.board = start_board()
        self.hands = [dict.fromkeys(HAND_ORDER, 0), dict.fromkeys(HAND_ORDER, 0)]
        self.side = FIRST
        self.ply = 0

    def sfen(self):
        rows = []
        for r in range(1, 10):
            row, empty = '', 0
            for f in range(9, 0, -1):
                p = self.board.get((f, r))
                if p is None:
                    empty += 1
                    continue
                if empty:
                    row += str(empty)
                    empty = 0
                row += p.code()
            if empty:
                row += str(empty)
            rows.append(row)
        hands = ''
        for side in (FIRST, SECOND):
            for k in HAND_ORDER:
                n = self.hands[side][k]
                if n:
                    hands += (str(n) if n > 1 else '') + (k if side == FIRST else k.lower())
        return '%s %s %s %d' % ('/'.join(rows), 'b' if self.side == FIRST else 'w', hands or '-', self.ply + 1)

    def moves(self):
        side, out = self.side, []
        for sq, p in list(self.board.items()):
            if p.side != side:
                continue
            for t in targets(self.board, sq, p):
                q = self.board.get(t)
                if q is not None and q.side == side:
                    continue
                can = (not p.promoted and p.kind not in 'KG'
                       and (in_zone(side, sq[1]) or in_zone(side, t[1])))
                if not must_promote(side, p.kind, t[1]) or p.promoted:
                    out.append(('move', sq, t, False))
                if can:
                    out.append(('move', sq, t, True))
        for k in HAND_ORDER:
            if not self.hands[side][k]:
                continue
            for f in range(1, 10):
                if k == 'P' and any(p.side == side and p.kind == 'P' and not p.promoted
                                    for (ff, _), p in self.board.items() if ff == f):
                    continue
                for r in range(1, 10):
                    if (f, r) in self.board or must_promote(side, k, r):
                        continue
                    out.append(('drop', k, (f, r), False))
        return [m for m in out if self.legal(m)]

    def apply(self, m):
        """Plays m; returns what undo needs."""
        side = self.side
        if m[0] == 'drop':
            self.hands[side][m[1]] -= 1
            self.board[m[2]] = Piece(side, m[1])
            return (m, None, None)
        _, fr, to, promote = m
        moving = self.board.pop(fr)
        captured = self.board.get(to)
        if captured is not None:
            self.hands[side][captured.kind] += 1
        self.board[to] = Piece(side, moving.kind, moving.promoted or promote)
        return (m, moving, captured)

    def undo(self, saved):
        m, moving, captured = saved
        side = self.side
        if m[0] == 'drop':
            del self.board[m[2]]
            self.hands[side][m[1]] += 1
            return
        _, fr, to, _ = m
        self.board[fr] = moving
        if captured is not None:
            self.board[to] = captured
            self.hands[side][captured.kind] -= 1
        else:
            del self.board[to]

    def legal(self, m):
        side = self.side
        saved = self.apply(m)
        ok = not attacked(self.board, king_square(self.board, side), 1 - side)
        # A pawn drop that gives check is left out rather than tested for
        # mate (打ち歩詰め).
        if ok and m[0] == 'drop' and m[1] == 'P':
            ok = not attacked(self.board, king_square(self.board, 1 - side), side)
        self.undo(saved)
        return ok


def choose(game, rng, history, declined_done):
    moves = game.moves()
    if not moves:
        return None
    last_to = history[-1][2] if history and history[-1][0] == 'move' else (
        history[-1][2] if history else None)

    def score(m):
        s = rng.random() * 3
        if m[0] == 'drop':
            s += 1.5 if game.ply > 30 else -5
            return s
        _, fr, to, promote = m
        captured = game.board.get(to)
        if captured is not None:
            s += VALUE[captured.kind] * (1.5 if captured.promoted else 1.0) + 1
            if to == last_to:
                s += 2
        if promote:
            s += 2
        moving = game.board[fr]
        if moving.kind == 'K':
            s -= 2
        # Safety: a piece left where it can be taken for nothing counts against.
        saved = game.apply(m)
        if attacked(game.board, to, 1 - game.side) and not attacked(game.board, to, game.side):
            s -= VALUE[moving.kind] * 0.8
        game.undo(saved)
        return s

    # One declined promotion of a silver, the first time one is possible.
    if not declined_done:
        for m in moves:
            if m[0] == 'move' and not m[3] and game.board[m[1]].kind == 'S' and not game.board[m[1]].promoted \
                    and any(o[0] == 'move' and o[1] == m[1] and o[2] == m[2] and o[3] for o in moves):
                return m, True
    return max(moves, key=score), False


def play(seed, plies):
    rng = random.Random(seed)
    game = Game()
    history, sfens, declined = [], [game.sfen()], set()
    declined_done = False
    while game.ply < plies:
        picked = choose(game, rng, history, declined_done)
        if picked is None:
            break
        m, was_declined = picked
        if was_declined:
            declined_done = True
            declined.add(game.ply)
        before = {'captured': game.board.get(m[2]) if m[0] == 'move' else None,
                  'piece': game.board.get(m[1]) if m[0] == 'move' else None}
        history.append(m + (before,))
        game.apply(m)
        game.side = 1 - game.side
        game.ply += 1
        sfens.append(game.sfen())
    return history, sfens, declined


def kif_move(i, m, history, declined):
    kind, to = m[0], m[2]
    same = i > 0 and history[i - 1][2] == to
    dest = '同　' if same else ZEN[to[0]] + KAN[to[1]]
    if kind == 'drop':
        return dest + KANJI[m[1]] + '打'
    piece = m[4]['piece']
    name = PROMOTED_KANJI[piece.kind] if piece.promoted else KANJI[piece.kind]
    if same and len(name) == 2:
        dest = '同'
    suffix = '成' if m[3] else ('不成' if i in declined else '')
    return '%s%s%s(%d%d)' % (dest, name, suffix, m[1][0], m[1][1])


def csa_move(i, m):
    sign = '+' if i % 2 == 0 else '-'
    if m[0] == 'drop':
        return '%s00%d%d%s' % (sign, m[2][0], m[2][1], LETTERS[m[1]])
    piece = m[4]['piece']
    promoted = piece.promoted or m[3]
    code = PROMOTED_CSA[piece.kind] if promoted else LETTERS[piece.kind]
    return '%s%d%d%d%d%s' % (sign, m[1][0], m[1][1], m[2][0], m[2][1], code)


def usi_move(m):
    def sq(s):
        return '%d%s' % (s[0], 'abcdefghi'[s[1] - 1])
    if m[0] == 'drop':
        return '%s*%s' % (m[1], sq(m[2]))
    return sq(m[1]) + sq(m[2]) + ('+' if m[3] else '')


def features(history, declined):
    captures = sum(1 for m in history if m[0] == 'move' and m[4]['captured'] is not None)
    drops = sum(1 for m in history if m[0] == 'drop')
    promotions = sum(1 for m in history if m[0] == 'move' and m[3])
    same = sum(1 for i, m in enumerate(history) if i and history[i - 1][2] == m[2])
    return captures, drops, promotions, len(declined), same


def main():
    out = Path(__file__).resolve().parent
    seed = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    while True:
        history, sfens, declined = play(seed, 140)
        captures, drops, promotions, ndeclined, same = features(history, declined)
        if len(history) > 100 and captures and drops and promotions and ndeclined and same:
            break
        seed += 1
    kif = ['# 試験用の棋譜: tests/position/data/make-game.py seed %d' % seed,
           '開始日時：2024/04/01 10:00:00', '手合割：平手', '先手：試験　先手', '後手：試験　後手',
           '手数----指手---------消費時間--']
    for i, m in enumerate(history):
        kif.append('%4d %-12s( 0:01/00:00:%02d)' % (i + 1, kif_move(i, m, history, declined), (i // 2) % 60))
        if i == 0:
            kif.append('*初手の注釈')
    kif.append('%4d 投了' % (len(history) + 1))
    kif.append('まで%d手で%sの勝ち' % (len(history), '先手' if len(history) % 2 else '後手'))
    (out / 'game.kif').write_bytes(('\r\n'.join(kif) + '\r\n').encode('cp932'))

    csa = ['V2.2', 'N+Sente', 'N-Gote', "'seed %d" % seed, 'PI', '+']
    for i, m in enumerate(history):
        if i % 10 == 9:
            csa[-1] += ',' + csa_move(i, m)  # two moves on one line, now and then
        else:
            csa.append(csa_move(i, m))
            csa.append('T1')
    csa.append('%TORYO')
    (out / 'game.csa').write_text('\n'.join(csa) + '\n', encoding='ascii')

    (out / 'game.usi').write_text('position startpos moves ' + ' '.join(usi_move(m) for m in history) + '\n',
                                  encoding='ascii')
    (out / 'game.sfens').write_text('\n'.join(sfens) + '\n', encoding='ascii')
    print('seed %d: %d moves, %d captures, %d drops, %d promotions, %d declined, %d 同'
          % ((seed, len(history)) + features(history, declined)))


if __name__ == '__main__':
    main()
