#!/usr/bin/env bash
# Installs what is missing, builds, and runs SARVO from build/.
#   ./run.sh            the program (Data/Data.fdb beside it is created when missing)
#   ./run.sh --demo     the program with the device emulator on a pseudo-terminal as its device: enter a
#                       profile, then Тестирование (Ctrl+M) or the emulator's start button
#                       (echo start > build/Data/demo-button, or kill -USR1 <pid>) runs a whole
#                       session; SARVO_EMULATOR_ARGS passes options to the emulator (e.g. --realtime
#                       for the device's own pace)
#   ./run.sh --sample   a generated four-measurement series analysed by the command-line tool
set -euo pipefail
cd "$(dirname "$0")"
mode="${1:-}"
case "$mode" in
  ""|--demo|--sample) ;;
  *) echo "usage: ./run.sh [--demo|--sample]" >&2; exit 2 ;;
esac
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# only what this mode runs (./test.sh builds the rest): the program with sarvo-db for its database;
# --demo adds the emulator and sarvo-device (the remembered port); --sample the analysis tools
case "$mode" in
  "") targets=(sarvo sarvo-db sarvo_data) ;;
  --demo) targets=(sarvo sarvo-db sarvo_data sarvo-device-emulator sarvo-device) ;;
  --sample) targets=(sarvo-make-sample sarvo-analyze) ;;
esac
cmake --build build -j "$(nproc)" --target "${targets[@]}"

if [ "$mode" = "--sample" ]; then
  # A generated four-measurement series, analysed by the command-line tool.
  ./build/sarvo-make-sample --kind brt3 --count 4 --seed 1 build/sample.brt3
  ./build/sarvo-analyze build/sample.brt3
  exit 0
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are empty); try: xvfb-run -a ./run.sh${mode:+ $mode}" >&2
  exit 1
fi

data=build/Data
mkdir -p "$data"
[ -e "$data/Data.fdb" ] || ./build/sarvo-db init "$data/Data.fdb"

emulator_pid=
stop_emulator() {
  if [ -n "$emulator_pid" ] && kill -0 "$emulator_pid" 2>/dev/null; then
    kill "$emulator_pid" 2>/dev/null || true
    wait "$emulator_pid" 2>/dev/null || true
  fi
}
trap stop_emulator EXIT

if [ "$mode" = "--demo" ]; then
  # The emulator prints its pseudo-terminal; a fixed link to it is the remembered port.
  link="$PWD/$data/demo-port"
  out=$(mktemp)
  # writing "start" into the control FIFO presses the device's start button
  # shellcheck disable=SC2086 # the options are words
  ./build/sarvo-device-emulator --link "$link" --control "$PWD/$data/demo-button" ${SARVO_EMULATOR_ARGS:-} >"$out" &
  emulator_pid=$!
  for _ in $(seq 50); do [ -s "$out" ] && break; sleep 0.1; done
  if ! [ -s "$out" ]; then echo "run.sh: the device emulator did not start" >&2; rm -f "$out"; exit 1; fi
  echo "run.sh: device emulator on $(head -n1 "$out") ($link)${SARVO_EMULATOR_ARGS:+ with $SARVO_EMULATOR_ARGS}"
  echo "run.sh: enter a profile, then Тестирование or the device's start button runs a session;"
  echo "run.sh: press the button from another terminal: echo start > $data/demo-button (or kill -USR1 $emulator_pid)"
  rm -f "$out"
  # the link becomes the remembered port, the other settings of Data/sx.dat stay
  ./build/sarvo-device --port "$link" remember-port --settings "$data/sx.dat" >/dev/null
fi

./build/sarvo
