#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Dovrek and runs every test (engine tests, Qt and QML tests, qmllint)
# in an empty home of its own (scripts/with_empty_home.sh): the run fails when a test writes anything there.
# Then the engine tests run once more, built with AddressSanitizer and UBSan (scripts/test_sanitized.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
scripts/build.sh
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export QT_QUICK_BACKEND="${QT_QUICK_BACKEND:-software}"
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "${XDG_RUNTIME_DIR}" ]; then
  XDG_RUNTIME_DIR="$(mktemp -d)"
  chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
fi
scripts/with_empty_home.sh ctest --test-dir build --output-on-failure -j "$(nproc)"
scripts/test_sanitized.sh
