#!/usr/bin/env bash
# Builds the blink test image and writes it, padded with 0xFF to 1070 bytes, as the C array
# body maintenance/FW_BLINK_DATA.inc. Needs gcc-avr, avr-libc and binutils-avr.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
size=1070
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
avr-gcc -mmcu=atmega328p -DF_CPU=16000000UL -Os -Wall -Wextra -o "$tmp/blink.elf" "$here/blink.c"
avr-objcopy -O binary -j .text -j .data "$tmp/blink.elf" "$tmp/blink.bin"
n=$(stat -c %s "$tmp/blink.bin")
if [ "$n" -gt "$size" ]; then
  echo "blink image is $n bytes, more than $size" >&2
  exit 1
fi
{ cat "$tmp/blink.bin"; head -c $((size - n)) /dev/zero | tr '\0' '\377'; } > "$tmp/padded.bin"
python3 - "$tmp/padded.bin" "$root/maintenance/FW_BLINK_DATA.inc" "$n" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
lines = ["// blink.c built for the ATmega328P (%d bytes of code), padded with 0xFF to %d bytes."
         % (int(sys.argv[3]), len(data))]
for i in range(0, len(data), 16):
    lines.append("    " + " ".join("0x%02x," % b for b in data[i:i + 16]))
open(sys.argv[2], "w").write("\n".join(lines) + "\n")
PY
echo "maintenance/FW_BLINK_DATA.inc: $n bytes of code, $size in all"
