#!/usr/bin/env python3
"""Writes small binary FBX 7.4 files that decode to far more than they hold, for the bad-data tests.

  make_hostile_fbx.py inflate OUT   ~1 MB: one triangle whose zlib Vertices array inflates to 1 GiB
                                    (134,217,726 doubles, 44,739,242 control points)
  make_hostile_fbx.py many OUT      ~132 KB: one triangle plus 16 zlib arrays of 8,388,608 elements
  make_hostile_fbx.py indices OUT   ~400 KB: one mesh of 3 control points whose zlib PolygonVertexIndex
                                    declares 100,000,002 corners

Each is a well-formed file: only the sizes it declares are hostile.
"""
import struct
import sys
import zlib


def deflate_zeros(count):
    """zlib stream of `count` zero bytes, built in chunks so it never holds them all."""
    z = zlib.compressobj(9)
    chunk = bytes(1 << 20)
    parts = []
    left = count
    while left:
        take = min(left, len(chunk))
        parts.append(z.compress(chunk[:take]))
        left -= take
    parts.append(z.flush())
    return b"".join(parts)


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
    if len(sys.argv) != 3 or sys.argv[1] not in ("inflate", "many", "indices"):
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
    else:
        children = [Record("Vertices", [triangle]), Record("PolygonVertexIndex", [prop_zeros("i", 100000002)])]
    with open(path, "wb") as f:
        f.write(scene(children))


if __name__ == "__main__":
    main()
