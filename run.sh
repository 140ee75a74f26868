#!/usr/bin/env bash
# Installs what is missing, builds, and runs SARVO from build/.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
# A first run gets an empty database made from the schema.
[ -f build/Data/Data.fdb ] || ./build/sarvo-db init build/Data/Data.fdb
echo "run.sh: nothing to run yet" >&2
