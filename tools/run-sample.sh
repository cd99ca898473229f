#!/bin/sh
# Installs what kob needs, builds it and runs it on the bundled sample.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
build/tools/kob analyze samples/sample.pdf --out out/sample
