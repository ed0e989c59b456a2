#!/usr/bin/env bash
# Posting and the balance listing as whole processes, side by side with plain
# SQLite doing the same reads and writes (qb_posting_floor), on the books of
# the shared generator: 100,000 vouchers of 2 to 4 entries over 1,000
# accounts, all in period 1.  Each round copies the prepared set twice and
# runs, alternating, `qbtool post` and the floor's post, then `qbtool
# balances` and the floor's balances; the medians of the rounds are printed
# with each process's peak memory (/usr/bin/time), then the ratios: posting,
# the balances, and the two run one after the other.
#
#   bash bench/posting_vs_sqlite.sh [BUILD_DIR] [ROUNDS]
#
# Needs python3 and the generator (../shared/bench/gen_books.py beside the
# repository or the work trees, or QB_GEN_BOOKS).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-3}
qbtool=$build/tools/qbtool/qbtool
floor=$build/bench/qb_posting_floor
gen=${QB_GEN_BOOKS:-}
for g in ../shared/bench/gen_books.py ../../shared/bench/gen_books.py; do
    [ -z "$gen" ] && [ -f "$g" ] && gen=$g
done
[ -n "$gen" ] || { echo "gen_books.py not found (set QB_GEN_BOOKS)"; exit 1; }
[ -x "$qbtool" ] && [ -x "$floor" ] || { echo "build qbtool and qb_posting_floor first"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUILLBOOK_HOME=$work/home QUILLBOOK_CONFIG=$work/config QT_QPA_PLATFORM=offscreen
mkdir -p "$QUILLBOOK_HOME" "$QUILLBOOK_CONFIG"
python3 "$gen" 100000 1000 "$work/books" 1
"$qbtool" create "$work/books.AIS" --year 2026 --period 1 --levels 4,2,2 >/dev/null
"$qbtool" import-entries "$work/books.AIS" "$work/books.csv"

# One timed process: "seconds peak-KB" on stdout, its own output dropped.
timed() {
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null
    cat "$work/time"
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

: >"$work/results"
for round in $(seq "$rounds"); do
    cp "$work/books.AIS" "$work/q.AIS"
    cp "$work/books.AIS" "$work/s.AIS"
    echo "qbtool_post $(timed "$qbtool" post "$work/q.AIS")" >>"$work/results"
    echo "sqlite_post $(timed "$floor" post "$work/s.AIS")" >>"$work/results"
    echo "qbtool_balances $(timed "$qbtool" balances "$work/q.AIS" 1)" >>"$work/results"
    echo "sqlite_balances $(timed "$floor" balances "$work/s.AIS" 1)" >>"$work/results"
done

printf "%-16s %10s %12s\n" work "median s" "peak MB"
for w in qbtool_post sqlite_post qbtool_balances sqlite_balances; do
    s=$(awk -v w="$w" '$1 == w {print $2}' "$work/results" | median)
    kb=$(awk -v w="$w" '$1 == w {print $3}' "$work/results" | sort -n | tail -1)
    printf "%-16s %10s %12.1f\n" "$w" "$s" "$(echo "$kb / 1024" | bc -l)"
    eval "m_$w=$s"
done
echo "post: $(echo "$m_qbtool_post / $m_sqlite_post" | bc -l | cut -c1-5)x  balances: $(echo "$m_qbtool_balances / $m_sqlite_balances" | bc -l | cut -c1-5)x" \
    " post then balances: $(echo "($m_qbtool_post + $m_qbtool_balances) / ($m_sqlite_post + $m_sqlite_balances)" | bc -l | cut -c1-5)x"
