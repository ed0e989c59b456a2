#!/bin/sh
# qbtool new-set makes a set with the voucher store's tables and columns.
set -eu
qbtool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export QUILLBOOK_HOME="$dir/home/" QUILLBOOK_CONFIG="$dir/config/"
mkdir -p "$QUILLBOOK_HOME" "$QUILLBOOK_CONFIG"
"$qbtool" new-set "$dir/X.AIS" 2>/dev/null
"$qbtool" dump "$dir/X.AIS" > "$dir/dump.txt"
for name in GLVchSerialNum GLAcctCheck GLCy GLPeriod; do
    grep -q "$name" "$dir/dump.txt" || { echo "missing table $name"; exit 1; }
done
grep -q "FTrans" "$dir/dump.txt" || { echo "missing GLAcct.FTrans"; exit 1; }
# A second run finds the template of the same build and leaves it alone.
stamp=$(stat -c %Y "$QUILLBOOK_HOME/TEMPLATE.MSA")
sleep 1
"$qbtool" new-set "$dir/Y.AIS" 2>/dev/null
[ "$(stat -c %Y "$QUILLBOOK_HOME/TEMPLATE.MSA")" = "$stamp" ] || { echo "template rewritten"; exit 1; }
echo ok
