#!/usr/bin/env bash
# The character model and the FBX tools: make_chara regenerates Models/chara.fbx byte for byte,
# an independent reader (Assimp) opens it and our 7.5 output, and korvel-fbx-info reports the
# model and a bad file as documented.
set -euo pipefail
bin_dir="$(dirname "$1")"
src="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

timeout 60 "$bin_dir/make_chara" "$work/chara.fbx" >/dev/null
cmp -s "$work/chara.fbx" "$src/Models/chara.fbx" || fail "make_chara output differs from Models/chara.fbx"

info=$(timeout 60 assimp info "$src/Models/chara.fbx" 2>&1) || fail "assimp cannot read chara.fbx: $info"
grep -q -E '^Faces: +168$' <<<"$info" || fail "assimp sees another face count: $info"
grep -q -E '^Primitive Types: +triangles$' <<<"$info" || fail "not triangles only"
# The renderer stands the model's +x up: feet at x = 0, head at x = 375.
grep -q -E '^Minimum point +\(0\.000000 -?[0-9.]+ -?[0-9.]+\)$' <<<"$info" || fail "feet not at x = 0"
grep -q -E '^Maximum point +\(375\.000000 -?[0-9.]+ -?[0-9.]+\)$' <<<"$info" || fail "not 375 units tall"

timeout 60 "$bin_dir/make_chara" "$work/chara75.fbx" 7500 >/dev/null
info=$(timeout 60 assimp info "$work/chara75.fbx" 2>&1) || fail "assimp cannot read our FBX 7.5 output: $info"
grep -q -E '^Faces: +168$' <<<"$info" || fail "assimp reads another face count from the 7.5 file"

json=$(timeout 60 "$bin_dir/korvel-fbx-info" "$src/Models/chara.fbx") || fail "korvel-fbx-info failed on chara.fbx"
grep -q '"version": "7.4.0"' <<<"$json" || fail "version: $json"
grep -q '"fitsRenderer": true' <<<"$json" || fail "chara.fbx does not fit the renderer"
echo "just some notes" > "$work/notes.fbx"
if json=$(timeout 60 "$bin_dir/korvel-fbx-info" "$work/notes.fbx"); then fail "a text file was accepted"; fi
grep -q '"error": "Unexpected file type: not an FBX file' <<<"$json" || fail "error text: $json"
# Coordinates JSON cannot write (NaN, infinities) come out as null, and the output stays JSON.
python3 "$src/tests/e2e/helpers/make_hostile_fbx.py" nonfinite "$work/nonfinite.fbx"
json=$(timeout 60 "$bin_dir/korvel-fbx-info" "$work/nonfinite.fbx") || fail "korvel-fbx-info failed on non-finite values"
python3 -c 'import json, sys; d = json.loads(sys.argv[1]); assert d["positions"] == [[None, 0, 0], [None, 0, 0], [None, 1, 0]], d; assert d["nonFiniteValues"] == 3, d' "$json" ||
    fail "non-finite values: $json"
# A file that inflates to 1 GiB is refused from what it declares, at once.
python3 "$src/tests/e2e/helpers/make_hostile_fbx.py" inflate "$work/inflate.fbx"
if json=$(timeout 10 "$bin_dir/korvel-fbx-info" "$work/inflate.fbx"); then fail "a 1 GiB mesh was accepted"; fi
grep -q '"error": "the first mesh is too large to draw: 44739242 control points' <<<"$json" || fail "inflate: $json"
echo "fbx_models: ok"
