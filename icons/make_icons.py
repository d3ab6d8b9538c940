#!/usr/bin/env python3
"""Draws the program's window and tray icons as 32x32 .ico files (32-bit BMP entries).

Run from any directory: python3 icons/make_icons.py. The files are kept in the repository;
run again only after changing a drawing here.

  x.ico                 window icon: a paper tape on dark blue
  tlg_ba/bd/rb/bv.ico   channel states: the tape on amber / orange / green / blue
  tlg_nc.ico            line not connected: a cross on red
  tlg1..tlg5.ico        traffic: the tape with one lit hole moving along it
  tlge.ico              traffic with short-test errors: the tape on red with a lit hole
"""
import os
import struct

SIZE = 32
HERE = os.path.dirname(os.path.abspath(__file__))


def canvas(bg):
    px = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]
    for y in range(SIZE):
        for x in range(SIZE):
            # rounded square, corner radius 5
            cx = min(max(x, 5), SIZE - 6)
            cy = min(max(y, 5), SIZE - 6)
            if (x - cx) ** 2 + (y - cy) ** 2 <= 25:
                px[y][x] = bg + (255,)
    return px


def disc(px, x0, y0, r, colour):
    for y in range(SIZE):
        for x in range(SIZE):
            if (x - x0) ** 2 + (y - y0) ** 2 <= r * r and px[y][x][3]:
                px[y][x] = colour + (255,)


def tape(px, lit=None):
    for y in range(11, 21):
        for x in range(2, SIZE - 2):
            px[y][x] = (245, 240, 225, 255)
    for i in range(5):
        colour = (255, 40, 40) if lit == i else (60, 60, 60)
        disc(px, 5 + i * 5 + 1, 16, 2 if lit != i else 3, colour)


def cross(px):
    for i in range(7, SIZE - 7):
        for d in (-1, 0, 1):
            for (x, y) in ((i + d, i), (SIZE - 1 - i + d, i)):
                if 0 <= x < SIZE:
                    px[y][x] = (255, 255, 255, 255)


def write_ico(name, px):
    rows = b''
    for y in range(SIZE - 1, -1, -1):  # bottom-up
        for x in range(SIZE):
            r, g, b, a = px[y][x]
            rows += bytes((b, g, r, a))
    mask_row = ((SIZE + 31) // 32) * 4
    mask = b''
    for y in range(SIZE - 1, -1, -1):
        row = bytearray(mask_row)
        for x in range(SIZE):
            if px[y][x][3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(row)
    dib = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 32, 0, len(rows) + len(mask),
                      0, 0, 0, 0) + rows + mask
    header = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 0, 0, 1, 32, len(dib), 6 + 16)
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(header + entry + dib)


def main():
    px = canvas((20, 40, 110)); tape(px); write_ico('x.ico', px)
    for name, bg in (('tlg_ba.ico', (200, 160, 0)), ('tlg_bd.ico', (220, 100, 0)),
                     ('tlg_rb.ico', (0, 140, 40)), ('tlg_bv.ico', (30, 90, 200))):
        px = canvas(bg); tape(px); write_ico(name, px)
    px = canvas((190, 20, 20)); cross(px); write_ico('tlg_nc.ico', px)
    for i in range(5):
        px = canvas((0, 140, 40)); tape(px, lit=i); write_ico('tlg%d.ico' % (i + 1), px)
    px = canvas((190, 20, 20)); tape(px, lit=0); write_ico('tlge.ico', px)


if __name__ == '__main__':
    main()
