#!/bin/sh
# Pages per second of "kob analyze" beside "pdftotext -bbox-layout" (poppler's
# own text extraction, which parses the same PDF with the same library) on the
# bundled sample and on a larger real PDF from a Debian package, with the
# library's own share of kob's time: the time inside AnalyzePage with the PDF
# source's time taken out. Then the whole run's time as a multiple of
# pdftotext's, without exports, with the logical export and with both
# (written to a scratch folder that is removed afterwards).
#
#   bench/kob-vs-pdftotext.sh [FILE.pdf ...]
#
# Without arguments the files are samples/sample.pdf and interface3.pdf
# (345 pages) from texlive-latex-base-doc, fetched once with apt-get download
# into $KOB_BENCH_CACHE (default $TMPDIR/kob-bench) and never committed.
# KOB_SWITCHES=LIST passes --switches to kob; KOB_BENCH_RUNS (default 3) runs
# of each command, the fastest counts.
set -eu
cd "$(dirname "$0")/.."

build=${KOB_BENCH_BUILD:-build-bench}
runs=${KOB_BENCH_RUNS:-3}
cache=${KOB_BENCH_CACHE:-${TMPDIR:-/tmp}/kob-bench}

for tool in pdftotext pdfinfo; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing (Debian package poppler-utils)" >&2; exit 1; }
done

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOB_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target kob_tool >/dev/null
kob="$build/tools/kob"

real_pdf() {
    pdf="$cache/interface3.pdf"
    if [ ! -s "$pdf" ]; then
        mkdir -p "$cache"
        (cd "$cache" && apt-get download texlive-latex-base-doc >/dev/null 2>&1) || {
            echo "bench: cannot fetch texlive-latex-base-doc (run apt-get update first)" >&2
            return 1
        }
        deb=$(ls "$cache"/texlive-latex-base-doc_*.deb | head -n 1)
        dpkg-deb --fsys-tarfile "$deb" |
            tar -xO ./usr/share/doc/texlive-doc/latex/l3kernel/interface3.pdf > "$pdf.tmp"
        mv "$pdf.tmp" "$pdf"
    fi
    echo "$pdf"
}

if [ $# -eq 0 ]; then
    set -- samples/sample.pdf
    if pdf=$(real_pdf); then set -- "$@" "$pdf"; fi
fi

now() { date +%s.%N; }

# Fastest wall time of "$@" over the runs, in seconds.
best_time() {
    best=""
    i=0
    while [ "$i" -lt "$runs" ]; do
        t0=$(now)
        "$@" >/dev/null 2>&1 || true
        t1=$(now)
        best=$(awk -v a="$t0" -v b="$t1" -v m="$best" 'BEGIN { d = b - a; if (m == "" || d < m) m = d; print m }')
        i=$((i + 1))
    done
    echo "$best"
}

switches=""
[ -n "${KOB_SWITCHES:-}" ] && switches="--switches $KOB_SWITCHES"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kob-bench-out.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

echo "machine: $(nproc) cores, $(awk -F: '/model name/ { print $2; exit }' /proc/cpuinfo | sed 's/^ *//')"
printf '%-22s %6s %10s %10s %7s %12s %12s %9s %9s %9s\n' file pages "kob p/s" "pdftotext" ratio "kob source" \
    "kob library" "x plain" "x logical" "x both"
for f in "$@"; do
    pages=$(pdfinfo "$f" | awk '/^Pages:/ { print $2 }')
    # shellcheck disable=SC2086
    t_kob=$(best_time "$kob" analyze "$f" --quiet $switches)
    t_ptt=$(best_time pdftotext -bbox-layout "$f" /dev/null)
    # shellcheck disable=SC2086
    t_log=$(best_time "$kob" analyze "$f" --quiet --logical --out "$scratch/logical" $switches)
    # shellcheck disable=SC2086
    t_both=$(best_time "$kob" analyze "$f" --quiet --out "$scratch/both" $switches)
    # One more run for the split of kob's time between source and library.
    # shellcheck disable=SC2086
    split=$("$kob" analyze "$f" --quiet --timing $switches 2>/dev/null | awk '/^time:/ { print $11, $14 }')
    t_src=${split% *}
    t_lib=${split#* }
    awk -v f="$(basename "$f")" -v n="$pages" -v k="$t_kob" -v p="$t_ptt" -v s="$t_src" -v l="$t_lib" \
        -v lg="$t_log" -v b="$t_both" 'BEGIN {
        printf "%-22s %6d %10.1f %10.1f %7.2f %10.3f s %10.3f s %9.2f %9.2f %9.2f\n", f, n, n / k, n / p, (n / k) / (n / p), s, l,
            k / p, lg / p, b / p
    }'
done
echo "ratio: kob pages/s divided by pdftotext pages/s; source = PDF parsing inside kob, library = AnalyzePage without it"
echo "x plain, x logical, x both: kob's whole run (no exports, the logical export, both exports) in multiples of pdftotext's time"
