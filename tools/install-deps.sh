#!/bin/sh
# Installs what kob needs to build, test and run on Debian 12. Idempotent:
# nothing is downloaded when everything is already there.
set -eu

# Build and test tools; the library's own dependencies (regular expressions,
# the MathML writer, the SVM classifiers, the Delaunay triangulation, the
# Java side of the glyph-name mapper); the PDF host's poppler with its CMaps
# and CID tables (poppler-data: without it, CJK fonts that are not embedded
# give wrong codes and boxes, and the kob tool says so); jq for the JSON the
# tool writes; locales, from whose sources the decimal-comma locale below is
# generated; pdflatex, with which the formula training tools' test typesets
# two small documents of their corpus (the training itself, which needs
# more fonts, is not run here: tools/formula-train/README.md).
PACKAGES="build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev \
libbenchmark-dev clang libclang-rt-14-dev libxml2-utils jq locales \
libboost-regex-dev libtinyxml-dev libsvm-dev libcgal-dev \
default-jdk-headless libpdfbox-java libcommons-logging-java \
libpoppler-private-dev poppler-utils poppler-data groff texlive-latex-base"

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "kob: installing$missing" >&2
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends \
        -o DPkg::Lock::Timeout=600 $missing
fi

# A locale whose decimal separator is a comma: the tests run the library's
# number formatting under it (a host's locale must not change the files).
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\{0,1\}8'; then
    echo "kob: generating the locale de_DE.UTF-8" >&2
    $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
