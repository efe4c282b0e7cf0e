#!/usr/bin/env python3
"""Makes damaged or forged journals from a recorded one, for the end-to-end tests.

  edit_journal.py frames IN                     prints the number of frame sections
  edit_journal.py cut IN OUT FRAMES             the header, start-up and FRAMES frames, then half of the next section
  edit_journal.py claim IN OUT FRAMES BYTES     ... FRAMES frames, then a frame head claiming BYTES bytes
  edit_journal.py forge-quit IN OUT FRAME CODE  a WM_QUIT with CODE as the first message of frame FRAME (from 1)

Layout: a 16-byte header, then sections of a kind byte, varint payload length, varint record count, the low
32 bits of the payload's FNV-1a (64-bit) and the payload.
"""
import sys

WM_QUIT = 0x12


def varint(value):
    out = bytearray()
    while value >= 0x80:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)


def read_varint(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def fnv1a(data):
    value = 0xCBF29CE484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return value & 0xFFFFFFFF


def section(kind, payload, count):
    return bytes([kind]) + varint(len(payload)) + varint(count) + fnv1a(payload).to_bytes(4, "little") + payload


def sections(data):
    """The header and a list of (kind, payload, count, raw bytes)."""
    at, out = 16, []
    while at < len(data):
        start = at
        kind = data[at]
        length, at = read_varint(data, at + 1)
        count, at = read_varint(data, at)
        stored = int.from_bytes(data[at:at + 4], "little")
        payload = data[at + 4:at + 4 + length]
        if len(payload) != length or fnv1a(payload) != stored:
            sys.exit("edit_journal: not a whole journal")
        at += 4 + length
        out.append((kind, payload, count, data[start:at]))
    return data[:16], out


def main():
    command, source = sys.argv[1], sys.argv[2]
    with open(source, "rb") as f:
        header, parts = sections(f.read())
    frames = [p for p in parts if p[0] == ord("F")]
    if command == "frames":
        print(len(frames))
        return
    target = sys.argv[3]
    start = parts[0][3]
    if command in ("cut", "claim"):
        kept = int(sys.argv[4])
        body = header + start + b"".join(p[3] for p in frames[:kept])
        if command == "cut":
            body += frames[kept][3][: len(frames[kept][3]) // 2]
        else:
            claimed = int(sys.argv[5])
            body += b"F" + varint(claimed) + varint(1) + b"\0\0\0\0" + b"N" * 16
    elif command == "forge-quit":
        frame, code = int(sys.argv[4]), int(sys.argv[5])
        quit_record = b"M" + varint(WM_QUIT) + varint(code) + varint(0) + varint(0) + varint(0)
        body = header + start
        for i, (kind, payload, count, raw) in enumerate(parts[1:], start=1):
            body += section(kind, quit_record + payload, count + 1) if kind == ord("F") and i == frame else raw
    else:
        sys.exit("edit_journal: unknown command " + command)
    with open(target, "wb") as f:
        f.write(body)


if __name__ == "__main__":
    main()
