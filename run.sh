#!/usr/bin/env bash
# Installs what is missing, builds, and runs SARVO from build/.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
# A first run gets an empty database made from the schema.
[ -f build/Data/Data.fdb ] || ./build/sarvo-db init build/Data/Data.fdb
# A generated four-measurement series, analysed by the command-line tool.
./build/sarvo-make-sample --kind brt3 --count 4 --seed 1 build/sample.brt3
./build/sarvo-analyze build/sample.brt3
