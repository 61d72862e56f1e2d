#!/usr/bin/env bash
# Tries the program without an instrument: starts the simulator on a
# pseudo-terminal, its flow moving, and opens the main window with that port
# in the port box.
#   scripts/demo.sh BIN_DIR [electromag|vortex]
set -euo pipefail
bin=${1:?usage: demo.sh BIN_DIR [electromag|vortex]}
device=${2:-electromag}
dir=$(mktemp -d)
link="$dir/ttyHART"
"$bin/tarvolen-sim" --device "$device" --moving-flow --link "$link" > "$dir/sim.log" &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null; rm -rf "$dir"' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
"$bin/tarvolen" --port "$link"
