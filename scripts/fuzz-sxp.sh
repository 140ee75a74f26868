#!/usr/bin/env bash
# Builds the libFuzzer target of the ".sxp" reader with clang and runs it for SECONDS seconds.
# Usage: scripts/fuzz-sxp.sh SECONDS [WORK_DIR]   (WORK_DIR defaults to build/fuzz-sxp)
# The codec needs neither Qt nor the database, so its sources (and the byte-order helpers it
# uses) are compiled directly.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:?usage: fuzz-sxp.sh SECONDS [WORK_DIR]}"
work="${2:-$root/build/fuzz-sxp}"
mkdir -p "$work/corpus" "$work/seeds"

bin="$work/sxp-reader-fuzz"
srcs=("$root/store/SxpFile.cpp" "$root/common/ByteOrder.cpp" "$root/tests/store/ExchangeFuzz/SxpReaderFuzz.cpp")
if [ ! -x "$bin" ] || [ -n "$(find "${srcs[@]}" "$root/store/SxpFile.h" "$root/common/ByteOrder.h" -newer "$bin")" ]; then
  clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$root" "${srcs[@]}" -o "$bin"
fi

# Seeds: one small file of each layout.
python3 - "$work/seeds" <<'PY'
import struct, sys, os
out = sys.argv[1]
def short(b): return bytes([len(b)]) + b + bytes(100 - len(b))
name = "Иван".encode("cp1251")
def record(v3):
    r = bytes([2, 1, 2, 3, 4]) + (bytes([5, 6]) if v3 else b"")
    r += bytes([1, 2, 3, 4, 5, 255, 1] * 3) * 4
    r += bytes([0, 9, 5, 13]) + struct.pack("<H", 2014) + bytes([10, 29])
    c = "Да".encode("utf-16-le")
    return r + c + bytes(2000 - len(c))
head = short(name) + short(b"") + short(b"")
v23 = head + short(b"a@b.ru") + bytes([1]) + struct.pack("<H", 1) + struct.pack("<H", 1980) + bytes([2, 29])
old = head + bytes([0]) + struct.pack("<H", 1) + struct.pack("<H", 1980) + bytes([1, 31])
files = {"v3.sxp": struct.pack("<H", 3) + v23 + record(True),
         "v2.sxp": struct.pack("<H", 2) + v23 + record(False),
         "old.sxp": old + record(False)}
for n, b in files.items():
    open(os.path.join(out, n), "wb").write(b)
PY

"$bin" -max_total_time="$seconds" -max_len=8192 -timeout=10 -print_final_stats=1 \
  "$work/corpus" "$work/seeds" 2>&1 | tail -n 60
