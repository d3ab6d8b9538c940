#!/usr/bin/env bash
# Tests run the cases that need access rights root ignores as the user "nobody" (see
# tests/support/Unprivileged.h); make sure that user exists.
set -eu
getent passwd nobody >/dev/null && exit 0
[ "$(id -u)" -eq 0 ] || exit 0
useradd --system --no-create-home --shell /usr/sbin/nologin nobody
