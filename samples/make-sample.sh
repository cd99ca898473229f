#!/bin/sh
# Regenerates sample.pdf from sample.ms (groff with pic, eqn and tbl).
set -eu
cd "$(dirname "$0")"
groff -p -e -t -ms -Tpdf sample.ms > sample.pdf.tmp
mv sample.pdf.tmp sample.pdf
