#!/bin/sh
# qbtool new-set makes a set with the voucher store's tables and columns;
# every command prints its usage on --help and refuses unknown options.
set -eu
qbtool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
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
# Every command prints its usage on --help and refuses an argument that
# starts with "-" and is not one of its options; neither makes a file.
cd "$dir"
for command in new-set create dump import-entries post balances; do
    "$qbtool" $command --help > help.txt 2>&1 || { echo "$command --help failed"; exit 1; }
    grep -q "usage: qbtool $command" help.txt || { echo "$command --help printed no usage"; exit 1; }
    if "$qbtool" $command X.AIS --bogus > refused.txt 2>&1; then echo "$command took --bogus"; exit 1; fi
    grep -q "unknown option --bogus" refused.txt || { echo "$command did not name --bogus"; exit 1; }
done
if "$qbtool" create Z.AIS --company > refused.txt 2>&1; then echo "create took --company without a value"; exit 1; fi
"$qbtool" --help | grep -q "usage: qbtool" || { echo "qbtool --help printed no usage"; exit 1; }
for made in ./--help ./-h ./--bogus ./Z.AIS; do
    [ ! -e "$made" ] || { echo "a file $made was made"; exit 1; }
done
echo ok
