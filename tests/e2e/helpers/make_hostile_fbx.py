#!/usr/bin/env python3
"""Writes small binary FBX 7.4 files that decode to far more than they hold, for the bad-data tests.

  make_hostile_fbx.py inflate OUT   ~1 MB: one triangle whose zlib Vertices array inflates to 1 GiB
                                    (134,217,726 doubles, 44,739,242 control points)
  make_hostile_fbx.py many OUT      ~132 KB: one triangle plus 16 zlib arrays of 8,388,608 elements
  make_hostile_fbx.py indices OUT   ~400 KB: one mesh of 3 control points whose zlib PolygonVertexIndex
                                    declares 100,000,002 corners
  make_hostile_fbx.py nonfinite OUT one triangle whose corners lie at NaN, +inf and -inf on x

Each is a well-formed file: only the sizes it declares are hostile.
"""
import struct
import sys
import zlib


def deflate_zeros(count):
    """zlib stream of `count` zero bytes without compressing them all: after a full flush deflate
    starts afresh, so every further MiB of zeros gives the same bytes, and the checksum of zeros
    is known (a = 1, b = count)."""
    chunk = 1 << 20
    z = zlib.compressobj(9)
    if count <= 2 * chunk:
        return z.compress(bytes(count)) + z.flush()
    first = z.compress(bytes(chunk)) + z.flush(zlib.Z_FULL_FLUSH)
    again = z.compress(bytes(chunk)) + z.flush(zlib.Z_FULL_FLUSH)
    whole, rest = divmod(count, chunk)
    tail = zlib.compressobj(9, zlib.DEFLATED, -15)  # raw deflate for the last piece and the end block
    end = tail.compress(bytes(rest)) + tail.flush()
    checksum = ((count % 65521) << 16) | 1
    return first + again * (whole - 1) + end + struct.pack(">I", checksum)


def prop_string(text):
    data = text.encode("latin-1")
    return b"S" + struct.pack("<I", len(data)) + data


def prop_long(v):
    return b"L" + struct.pack("<q", v)


def prop_int(v):
    return b"I" + struct.pack("<i", v)


def prop_array(code, values, size):
    fmt = {"d": "<%dd", "i": "<%di", "l": "<%dq", "b": "<%dB"}[code]
    raw = struct.pack(fmt % len(values), *values)
    return code.encode() + struct.pack("<III", len(values), 0, len(raw)) + raw


def prop_zeros(code, length):
    element = {"d": 8, "l": 8, "i": 4, "f": 4, "b": 1}[code]
    packed = deflate_zeros(length * element)
    return code.encode() + struct.pack("<III", length, 1, len(packed)) + packed


class Record:
    def __init__(self, name, props=(), children=()):
        self.name, self.props, self.children = name, list(props), list(children)

    def write(self, out, offset):
        """Appends the record (7.4 layout: 32-bit fields) at `offset`; returns the new end."""
        body = b"".join(self.props)
        name = self.name.encode()
        head = 13 + len(name) + len(body)
        pieces = []
        pos = offset + head
        for child in self.children:
            blob = bytearray()
            pos = child.write(blob, pos)
            pieces.append(bytes(blob))
        if self.children:
            pieces.append(bytes(13))
            pos += 13
        out += struct.pack("<IIIB", pos, len(self.props), len(body), len(name)) + name + body
        for piece in pieces:
            out += piece
        return pos


def scene(geometry_children):
    geometry = Record("Geometry", [prop_long(1000), prop_string("Tri\x00\x01Geometry"), prop_string("Mesh")],
                      geometry_children)
    model = Record("Model", [prop_long(1001), prop_string("Tri\x00\x01Model"), prop_string("Mesh")],
                   [Record("Version", [prop_int(232)])])
    connections = Record("Connections", [], [
        Record("C", [prop_string("OO"), prop_long(1000), prop_long(1001)]),
        Record("C", [prop_string("OO"), prop_long(1001), prop_long(0)]),
    ])
    top = [Record("FBXHeaderExtension", [], [Record("FBXVersion", [prop_int(7400)])]),
           Record("Objects", [], [geometry, model]), connections]
    out = bytearray(b"Kaydara FBX Binary  \x00\x1a\x00" + struct.pack("<I", 7400))
    pos = len(out)
    for record in top:
        pos = record.write(out, pos)
    out += bytes(13)
    return bytes(out)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("inflate", "many", "indices", "nonfinite"):
        sys.exit(__doc__)
    kind, path = sys.argv[1], sys.argv[2]
    triangle = prop_array("d", [0, 0, 0, 1, 0, 0, 0, 1, 0], 9)
    corners = prop_array("i", [0, 1, -3], 3)
    if kind == "inflate":
        children = [Record("Vertices", [prop_zeros("d", (1 << 27) - 2)]), Record("PolygonVertexIndex", [corners])]
    elif kind == "many":
        children = [Record("Vertices", [triangle]), Record("PolygonVertexIndex", [corners])]
        for layer in range(16):
            children.append(Record("LayerElementSmoothing", [prop_int(layer)], [
                Record("MappingInformationType", [prop_string("ByPolygon")]),
                Record("Smoothing", [prop_zeros("b", 1 << 23)]),
            ]))
    elif kind == "indices":
        children = [Record("Vertices", [triangle]), Record("PolygonVertexIndex", [prop_zeros("i", 100000002)])]
    else:
        odd = prop_array("d", [float("nan"), 0, 0, float("inf"), 0, 0, float("-inf"), 1, 0], 9)
        children = [Record("Vertices", [odd]), Record("PolygonVertexIndex", [corners])]
    with open(path, "wb") as f:
        f.write(scene(children))


if __name__ == "__main__":
    main()
