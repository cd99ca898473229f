#!/bin/sh
# Regenerates glyph-codes.pdf from glyph-codes.tex with pdflatex (Debian
# package texlive-latex-base). The date is pinned and the document ID left
# out, so that the same source gives the same file.
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
SOURCE_DATE_EPOCH=1709251200 FORCE_SOURCE_DATE=1 \
    pdflatex -interaction=nonstopmode -halt-on-error -output-directory "$work" glyph-codes.tex >/dev/null
mv "$work/glyph-codes.pdf" glyph-codes.pdf
