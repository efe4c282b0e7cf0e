#!/usr/bin/env bash
# Journals that are no sound journals, given to the real game: each is refused at once with a message on
# standard error naming the file and what is wrong, exit code 2, and no window. A FIFO does not block.
source "$(dirname "$0")/helpers/lib.sh" "$@"

prepare_game
cd "$WORK"
header() { printf 'KORVJRNL\001\000\000\000\000\000\000\000'; }
: > empty.journal
mkdir folder.journal
mkfifo fifo.journal
cp "$KORVEL_SRC/Models/chara.fbx" foreign.journal
{ printf 'KORVJRNL\007\000\000\000\000\000\000\000'; } > version.journal
header > header.journal
# A start-up section of no records (its checksum: FNV-1a of nothing, low 32 bits), then a frame that claims 10^12 events in 2 bytes
# (10^12 as a varint: 80 a0 94 a5 8d 1d).
{ header; printf 'S\000\000\045\043\042\204'; printf 'F\002\200\240\224\245\215\035\000\000\000\000NN'; } > claims.journal

refused() {
    local file=$1 says=$2 code=0 start=$SECONDS
    timeout -s KILL 60 "$KORVEL_BIN" --replay "$file" >out.txt 2>err.txt || code=$?
    [ "$code" = 2 ] || fail "$file: exit code $code (stderr: $(cat err.txt))"
    grep -q "journal '$file' $says" err.txt || fail "$file: stderr '$(cat err.txt)', expected '$says'"
    [ $((SECONDS - start)) -lt 30 ] || fail "$file: took $((SECONDS - start)) s"
    [ ! -s log.txt ] || [ "$(grep -c 'Creating main window' log.txt)" = 0 ] || fail "$file: the game started"
    echo "$file: $(cat err.txt)"
}
rm -f log.txt
refused empty.journal "is empty"
refused folder.journal "is a directory"
refused fifo.journal "is not a regular file"
refused foreign.journal "is not a Korvel journal"
refused version.journal "is a journal of format version 7"
refused header.journal "ends before the game started"
refused claims.journal "is corrupted: frame 1 claims 1000000000000 events in 2 bytes"
refused missing.journal "does not exist"
code=0
"$KORVEL_BIN" --replay >out.txt 2>err.txt || code=$?
[ "$code" = 2 ] && grep -q "usage: korvel" err.txt || fail "--replay without a file: exit $code, $(cat err.txt)"
echo "journal_hostile: ok"
