#!/bin/sh
# Makes the formula detector's models again, from the corpus to the files
# in data/SVMModel, and measures them: installs what it needs, writes the
# corpus, typesets it (drawing the spaced documents' spaces in their text
# font), samples its pages, trains, copies the models beside
# the library and runs the end-to-end check on the held-out documents. On
# the same machine the model files come out byte for byte as committed
# (git status shows them unchanged). Work files go to build/formula-train.
set -eu
cd "$(dirname "$0")/../.."
root=$(pwd)
jobs=${KOB_JOBS:-6}
work=build/formula-train

# kob's own dependencies, then the corpus's: pdflatex with Times and
# Palatino, and python3 for the generator.
tools/install-deps.sh
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
missing=""
for p in texlive-latex-base texlive-fonts-recommended python3; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi

cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$jobs"

python3 tools/formula-train/make-corpus.py
rm -rf "$work"
mkdir -p "$work/pdf" "$work/samples" "$work/models"
# Documents by name in byte order, as the trainer takes them.
export LC_ALL=C
(cd "$work/pdf" && ls "$root"/tools/formula-train/corpus/doc-*.tex |
    xargs -P "$jobs" -n 1 pdflatex -interaction=nonstopmode -halt-on-error >/dev/null)
# The spaced documents' word spaces into their text font.
python3 tools/formula-train/draw-spaces.py "$work"/pdf/doc-*.pdf

build/tools/formula-train/kob-formula-samples --out "$work/samples" "$work"/pdf/doc-*.pdf
build/tools/formula-train/kob-formula-train --samples "$work/samples" --out "$work/models" --jobs "$jobs"

for f in DataSet.model DataSet.range EM_DataSet.model EM_DataSet.range; do
    cp "$work/models/$f" data/SVMModel/
done
cmake --build build -j "$jobs"

# End to end: libkob.so with the models beside it, as the kob tool runs it,
# on the documents the training never saw (every fifth by name).
ls "$work"/pdf/doc-*.pdf | awk 'NR % 5 == 0' |
    xargs build/tools/formula-train/kob-formula-check | tee "$work/end-to-end.txt"
git status --short data/SVMModel tools/formula-train/corpus
