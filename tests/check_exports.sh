#!/bin/sh
# Fails unless the shared library exports exactly the six factory functions.
set -eu
lib="$1"
expected="CreateQevCore CreateStrategy CreateTester DeleteQevCore DeleteStrategy DeleteTester"
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TW]$/ {print $3}' | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
  echo "exported: '$actual'" >&2
  echo "expected: '$expected'" >&2
  exit 1
fi
