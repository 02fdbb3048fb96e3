#!/bin/sh
# The layers of src/: every include of a header of src/ names the header's folder, and a
# folder includes only itself and the folders below it (config, web, net, archive, engine,
# then app and cli, which reach the HTTP client only through the engine's facade).
cd "$(dirname "$0")/../src" || exit 2
status=0
check() {
  folder=$1
  shift
  # src/archive comes with the saved-village units; until then there is nothing to check.
  [ -d "$folder" ] || return 0
  for used in $(grep -rhoE '#include "[A-Za-z]+/' "$folder" | sed 's/#include "//; s/\/$//' | sort -u); do
    case " $folder $* " in
      *" $used "*) ;;
      *) echo "src/$folder includes a header of src/$used/" >&2; status=1 ;;
    esac
  done
  # A header of src/ named without its folder hides which way the include goes.
  for bare in $(grep -rhoE '#include "[A-Za-z0-9_]+\.h"' "$folder" | sed 's/#include "//; s/"$//' | sort -u); do
    if ls */"$bare" >/dev/null 2>&1; then
      echo "src/$folder includes $bare without its folder" >&2
      status=1
    fi
  done
}
check config
check web config
check net web config
check archive web config
check engine archive net web config
check cli engine archive web config
check app engine web config
exit $status
