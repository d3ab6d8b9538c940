#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on a ready working directory
# (demo-work/), with the simulated centre on loopback TCP as the far end of the line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLORVI_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
work="$root/demo-work"
mkdir -p "$work"
[ -f "$work/lorvi.ini" ] || cp "$root/scripts/demo/lorvi.ini" "$work/lorvi.ini"
chmod 600 "$work/lorvi.ini"
cp -rn "$root/sound" "$work/" 2>/dev/null || true
# The centre listens where the working directory's settings send the program (Port in
# [CONNECT], 5674 when the key is missing).
port=$(sed -n 's/^Port=\([0-9][0-9]*\).*/\1/p' "$work/lorvi.ini" | head -n 1)
port=${port:-5674}
peer=""
if [ -f "$root/tools/sim/centre" ]; then
  python3 "$root/tools/sim/centre" --listen "127.0.0.1:$port" --forever --cks --gap 20 --receipt-every 5 </dev/null >"$work/centre.log" 2>&1 &
  peer=$!
fi
trap '[ -n "$peer" ] && kill "$peer" 2>/dev/null || true' EXIT
"$build/lorvi" "-d=$work"
