#!/bin/sh
# Every text that naveko-cli's sources give to Tr, TrArgs or TrCount (the .pot extracted at
# build time) has its Japanese in ja.po: there, not empty, not fuzzy, with the same {N}
# placeholders, and in characters that CP932 holds as they are (the program turns its texts
# into CP932). Usage: check-catalogue.sh naveko-cli.pot ja.po
set -u
pot=$1
po=$2
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
msgmerge --quiet --no-fuzzy-matching -o "$work/merged.po" "$po" "$pot" || exit 2
status=0
for kind in untranslated only-fuzzy; do
  msgattrib --"$kind" --no-obsolete -o "$work/$kind.po" "$work/merged.po" || exit 2
  # msgattrib writes no file when no message is left.
  [ -f "$work/$kind.po" ] || continue
  missing=$(msgexec -i "$work/$kind.po" sh -c '[ -z "$MSGEXEC_MSGID" ] || printf "%s\n" "$MSGEXEC_MSGID"')
  if [ -n "$missing" ]; then
    printf '%s: no Japanese (%s) for:\n%s\n' "$po" "$kind" "$missing" >&2
    status=1
  fi
done
msgattrib --translated --no-fuzzy --no-obsolete -o "$work/translated.po" "$work/merged.po" || exit 2
[ -f "$work/translated.po" ] || exit $status
wrong=$(msgexec -i "$work/translated.po" sh -c '
  [ -z "$MSGEXEC_MSGID" ] && exit 0
  text=$(cat)
  places() { printf "%s" "$1" | grep -o "{[0-9]*}" | sort -u; }
  [ "$(places "$MSGEXEC_MSGID")" = "$(places "$text")" ] ||
    printf "placeholders differ: %s -> %s\n" "$MSGEXEC_MSGID" "$text"
  back=$(printf "%s" "$text" | iconv -f UTF-8 -t CP932 2>/dev/null | iconv -f CP932 -t UTF-8)
  [ "$back" = "$text" ] || printf "not in CP932: %s\n" "$text"
  exit 0')
if [ -n "$wrong" ]; then
  printf '%s:\n%s\n' "$po" "$wrong" >&2
  status=1
fi
exit $status
