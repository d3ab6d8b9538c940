#!/bin/sh
# Runs one test program with the local clock near noon: a fixed zone without daylight saving,
# offset from UTC so that it is about 12:00 when the test starts. Whenever the run starts, no
# test meets the day change or the quiet minutes the centre procedure keeps around midnight,
# and the programs and peers it starts (which inherit TZ) keep the same day as the test.
h=$(date -u +%H)
m=$(date -u +%M)
off=$(( ${h#0} * 60 + ${m#0} - 720 ))
sign=+
if [ "$off" -lt 0 ]; then
  sign=-
  off=$(( -off ))
fi
TZ=$(printf 'LRV%s%02d:%02d' "$sign" $(( off / 60 )) $(( off % 60 )))
export TZ
exec "$@"
