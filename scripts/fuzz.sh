#!/usr/bin/env bash
# Builds one libFuzzer target with clang (address and undefined-behaviour checks) and runs it.
# Usage: scripts/fuzz.sh TARGET SECONDS [WORK_DIR] [-- LIBFUZZER_OPTIONS...]
#        scripts/fuzz.sh TARGET runs N [WORK_DIR]      (exactly N executions instead of a time)
# Targets: meas-file (the measurement-file readers and the file-name parser, engine/MeasText),
#          stored-text (the stored measurement text's reader, engine/MeasText),
#          pribor-answer (the device's answer classifier, device/PriborProtocol),
#          meas-data (the measurement block decoder, device/MeasData),
#          sql-text (the SQL text scanner, store/SqlText).
# WORK_DIR defaults to build/fuzz-TARGET; its corpus/ keeps what earlier runs found. A finding
# stops the run with a non-zero exit and leaves crash-* in WORK_DIR.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
target="${1:?usage: fuzz.sh TARGET SECONDS|runs N [WORK_DIR]}"
shift
if [ "${1:-}" = runs ]; then
  limit=(-runs="${2:?usage: fuzz.sh TARGET runs N [WORK_DIR]}")
  shift 2
else
  limit=(-max_total_time="${1:?usage: fuzz.sh TARGET SECONDS [WORK_DIR]}")
  shift
fi
work="$root/build/fuzz-$target"
if [ $# -gt 0 ] && [ "$1" != "--" ]; then work="$1"; shift; fi
[ "${1:-}" = "--" ] && shift
mkdir -p "$work/corpus" "$work/seeds"

qt=()
extra=()
deps=()  # headers of the target's own beside those of its sources
case "$target" in
  meas-file)
    srcs=(engine/MeasText.cpp engine/GridView.cpp tests/engine/Fuzz/MeasFileFuzz.cpp)
    deps=(tests/engine/Fuzz/ReadBack.h)
    max_len=16384 ;;
  stored-text)
    srcs=(engine/MeasText.cpp engine/GridView.cpp tests/engine/Fuzz/StoredTextFuzz.cpp)
    deps=(tests/engine/Fuzz/ReadBack.h)
    max_len=16384 ;;
  pribor-answer)
    srcs=(device/PriborProtocol.cpp device/ByteUtils.cpp common/ByteOrder.cpp tests/device/Fuzz/PriborAnswerFuzz.cpp)
    max_len=600 ;;
  meas-data)
    srcs=(device/MeasData.cpp device/ByteUtils.cpp common/ByteOrder.cpp engine/MeasText.cpp engine/GridView.cpp
          tests/device/Fuzz/MeasDataFuzz.cpp)  # MeasText: the decoder's MeasurementText
    # No input value steers the decoder: comparison tracing would only slow each run threefold.
    extra=(-fno-sanitize-coverage=trace-cmp)
    max_len=8192 ;;
  sql-text)
    srcs=(store/SqlText.cpp common/Cp1251.cpp tests/store/SqlFuzz/SqlTextFuzz.cpp)
    # shellcheck disable=SC2207 # the flags are words
    qt=($(pkg-config --cflags --libs Qt6Core) -fPIC)
    max_len=4096 ;;
  *) echo "fuzz.sh: unknown target $target" >&2; exit 2 ;;
esac

bin="$work/$target-fuzz"
paths=()
for s in "${srcs[@]}"; do paths+=("$root/$s"); done
headers=()
for s in "${srcs[@]}"; do [ -f "$root/${s%.cpp}.h" ] && headers+=("$root/${s%.cpp}.h"); done
for s in "${deps[@]}"; do headers+=("$root/$s"); done
if [ ! -x "$bin" ] || [ -n "$(find "${paths[@]}" "${headers[@]}" "$0" -newer "$bin" 2>/dev/null)" ]; then
  clang++ -std=c++17 -g -O2 -Wall -Wextra -Werror -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    "${extra[@]}" -I"$root" "${paths[@]}" "${qt[@]}" -o "$bin"
fi

# Seeds: small inputs of each shape the reader meets.
python3 - "$target" "$work/seeds" <<'PY'
import os, sys
target, out = sys.argv[1], sys.argv[2]
def put(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
def samples(n, start=0):
    return "".join("h%04X" % ((start + 7 * i) & 0xFFFF) + ("\r\n" if (i + 1) % 16 == 0 else "") for i in range(n))
head = "ADC: 12\r\nVref: 4,096 B\r\nPeriod: 1526 mks\r\nPoints: 65536\r\nDATA:\r\n"
if target == "meas-file":
    # byte 0 picks the reader (see MeasFileFuzz.cpp); the rest is the text
    put("file", b"\x00" + (head + samples(40) + "\r\n").encode())
    put("series", b"\x01" + (head + samples(32) + "@@@\r\n" + samples(20, 5) + "\r\n").encode())
    put("odd", b"\x01" + (head + "h1hFFFFFFFFhhh12345\r\nh0\r\n@@@\r\n").encode())
    put("name", b"\x02" + "Иванов_2024.01.02_10.11.12_Ж_45.brt3".encode())
elif target == "stored-text":
    put("stored", samples(48) + "@@@\r\n" + samples(17) + "\r\n")
    put("odd", b"h1hFFFFFFFFhhh12345\r\nh0\r\n@@@\r\n")
    put("empty-part", b"@@@\r\n@@@\r\nh0012")
elif target == "pribor-answer":
    def frame(cmd, data, addr=bytes([0x21, 0x00, 0x30, 0x39])):
        f = bytes([0x5A]) + addr + bytes([cmd]) + data
        return f + bytes([sum(f) & 0xFF])
    # byte 0: flags (bit 0 collecting data); bytes 1..4 the device's address; the rest a chunk
    put("identity", b"\x00\x21\x00\x30\x39" + frame(1, bytes([0, 3, 2, 7, 0])))
    put("status", b"\x00\x21\x00\x30\x39" + frame(17, bytes([2] + [0] * 9)))
    put("start", b"\x01\x21\x00\x30\x39" + frame(17, bytes([5] + [0] * 9)))
    put("func", b"\x00\x21\x00\x30\x39" + frame(19, bytes([4, 2])))
    put("short", b"\x00\x00\x00\x00\x00\x5a\x21")
elif target == "meas-data":
    put("ramp", bytes(range(256)) * 8)
    put("flat", b"\x00\x08" * 512)
    put("tiny", b"\x01")
elif target == "sql-text":
    # byte 0 picks the scanner (see SqlTextFuzz.cpp); the rest is the text
    put("params", b"\x00select * from T where A=:A and B = ':B' and \"C:\" = :A -- :D\n/* :E */ and F=:F_1")
    put("block", b"\x00execute block (X integer = :X) returns (Y integer) as begin Y = :X; suspend; end")
    put("script", b"\x01set term ^ ;\ncreate procedure P as begin end^\nset term ; ^\ninsert into T values ('a;b');\n")
    put("upgrade", b"\x02--i:first\r\ncreate table T (A integer);\r\ncommit;\r\n--er--\r\ndrop table X;\r\ncommit;\r\n")
    put("decode", b"\x03\xef\xbb\xbfselect 1 from RDB$DATABASE")
    put("cp1251", b"\x03\xc8\xec\xff")
    put("head", b"\x04  /* c */ -- x\n  Update or insert into T")
PY

"$bin" "${limit[@]}" -max_len="$max_len" -timeout=10 -print_final_stats=1 "$@" \
  "$work/corpus" "$work/seeds" 2>&1 | tail -n 60
exit "${PIPESTATUS[0]}"
