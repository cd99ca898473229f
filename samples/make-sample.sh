#!/bin/sh
# Regenerates sample.pdf from sample.ms with groff (pic for the figure, eqn
# for the equations, tbl for the table, the ms macros). The date is pinned so
# that the same source gives the same file (Debian package: groff).
set -eu
cd "$(dirname "$0")"
SOURCE_DATE_EPOCH=1709251200 groff -p -e -t -ms -Tpdf sample.ms > sample.pdf.tmp
mv sample.pdf.tmp sample.pdf
