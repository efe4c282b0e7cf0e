#!/usr/bin/env python3
"""Reads and edits journals written by --record (Linux layout of the raw input reports).

journal_tool.py inputs JOURNAL       prints how many of each kind of input the journal holds, one
                                     "name count" a line: wheel, right_button, middle_button, characters,
                                     pad_moves (pad states away from rest)
journal_tool.py flip-wheel IN OUT    writes OUT: IN with every wheel notch turned the other way, the
                                     sections' checksums made good again (a sound journal of another run)
"""
import struct
import sys

WM_INPUT, WM_CHAR = 0x00FF, 0x0102
RIM_TYPEMOUSE = 0
HEADER = 24  # RAWINPUTHEADER: type, size, device, wParam
RI_MOUSE_RIGHT_BUTTON_DOWN, RI_MOUSE_MIDDLE_BUTTON_DOWN, RI_MOUSE_WHEEL = 0x0004, 0x0010, 0x0400


def fnv1a32(data):
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h & 0xFFFFFFFF


class Cursor:
    def __init__(self, data, at=0):
        self.data, self.at = data, at

    def byte(self):
        self.at += 1
        return self.data[self.at - 1]

    def varint(self):
        value, shift = 0, 0
        while True:
            b = self.byte()
            value |= (b & 0x7F) << shift
            shift += 7
            if not b & 0x80:
                return value

    def text(self):
        for _ in range(self.varint()):
            self.varint()


def records(payload):
    """Yields (kind, values, report offset in payload or None)."""
    c = Cursor(payload)
    while c.at < len(payload):
        kind = chr(c.byte())
        values, report = [], None
        if kind == 'M':
            values = [c.varint() for _ in range(5)]
            if values[4] == 1:
                n = c.varint()
                report = (c.at, n)
                c.at += n
            elif values[4] == 2:
                c.varint()
        elif kind in 'CDKG':
            values = [c.varint()]
        elif kind == 'P':
            values = [c.varint(), c.varint()]
            if values[1] == 0:
                values += [c.varint() for _ in range(8)]
        elif kind in 'YRW':
            values = [c.varint() for _ in range({'Y': 4, 'R': 3, 'W': 2}[kind])]
        elif kind in 'IT':
            for _ in range(2 if kind == 'I' else 3):
                c.text()
            values = [c.varint()]
        elif kind != 'N':
            sys.exit(f"journal_tool: unknown record kind {kind!r}")
        yield kind, values, report


def sections(data):
    """Yields (kind, payload start, payload end, checksum offset)."""
    if data[:8] != b'KORVJRNL':
        sys.exit("journal_tool: not a journal")
    c = Cursor(data, 16)
    while c.at < len(data):
        kind = chr(c.byte())
        length = c.varint()
        c.varint()
        checksum_at = c.at
        c.at += 4
        yield kind, c.at, c.at + length, checksum_at
        c.at += length


def mouse_report(payload, report):
    at, n = report
    if n < HEADER + 6 or struct.unpack_from('<I', payload, at)[0] != RIM_TYPEMOUSE:
        return None
    return at + HEADER  # RAWMOUSE: flags, button flags, button data (the wheel)


def inputs(path):
    data = open(path, 'rb').read()
    counts = dict.fromkeys(['wheel', 'right_button', 'middle_button', 'characters', 'pad_moves'], 0)
    for kind, start, end, _ in sections(data):
        if kind == 'E':
            continue
        payload = data[start:end]
        for rkind, values, report in records(payload):
            if rkind == 'M' and values[0] == WM_CHAR:
                counts['characters'] += 1
            elif rkind == 'M' and values[0] == WM_INPUT and report:
                mouse = mouse_report(payload, report)
                if mouse is not None:
                    flags = struct.unpack_from('<H', payload, mouse + 2)[0]
                    counts['wheel'] += bool(flags & RI_MOUSE_WHEEL)
                    counts['right_button'] += bool(flags & RI_MOUSE_RIGHT_BUTTON_DOWN)
                    counts['middle_button'] += bool(flags & RI_MOUSE_MIDDLE_BUTTON_DOWN)
            elif rkind == 'P' and values[1] == 0:
                # buttons, triggers, then the thumbs (zigzag: 0 is 0)
                counts['pad_moves'] += any(values[3:6]) or any(values[6:10])
    for name, count in counts.items():
        print(name, count)


def flip_wheel(source, target):
    data = bytearray(open(source, 'rb').read())
    flipped = 0
    for kind, start, end, checksum_at in list(sections(bytes(data))):
        if kind == 'E':
            continue
        payload = bytes(data[start:end])
        for rkind, values, report in records(payload):
            if rkind == 'M' and values[0] == WM_INPUT and report:
                mouse = mouse_report(payload, report)
                if mouse is not None and struct.unpack_from('<H', payload, mouse + 2)[0] & RI_MOUSE_WHEEL:
                    delta = struct.unpack_from('<h', payload, mouse + 4)[0]
                    struct.pack_into('<h', data, start + mouse + 4, -delta)
                    flipped += 1
        struct.pack_into('<I', data, checksum_at, fnv1a32(data[start:end]))
    open(target, 'wb').write(data)
    print(f"flipped {flipped} wheel reports")


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == 'inputs':
        inputs(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == 'flip-wheel':
        flip_wheel(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
