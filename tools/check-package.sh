#!/usr/bin/env bash
# Builds the Debian package of NAVEKO in build/package, checks it (its files, lintian, the
# desktop entry, the AppStream metainfo, the manual pages), installs it on this machine and
# runs the installed programs as a user who is not root, from a folder that the user cannot
# write: naveko-cli --version; the first start of naveko, whose settings land in the user's
# $XDG_CONFIG_HOME; naveko-cli with a portable naveko.ini beside it; the bash completion;
# and one get of a small finished village from the demo server into the user's
# $XDG_DATA_HOME; and naveko-cli's texts in Japanese from its installed catalogue.
# Needs root (or sudo) for the installation; the package is removed again at the end. A
# naveko that was installed before (or a /usr/bin/naveko.ini) is left untouched: the check
# then fails before the installation. Needs the packages of tools/debian-packages.txt.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/package"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
fail() {
  echo "check-package: $*" >&2
  exit 1
}

# The package is built for /usr: an installed program recognises itself by that bin folder.
# Debian's build flags (hardening included) apply, as they do to a package of the archive.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS=$(dpkg-buildflags --get CFLAGS) CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  LDFLAGS=$(dpkg-buildflags --get LDFLAGS) \
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DNAVEKO_BUILD_TESTS=OFF -DNAVEKO_BUILD_BENCH=OFF -DNAVEKO_BUILD_APP=ON -DNAVEKO_BUILD_DEMO=ON \
  >/dev/null
cmake --build "$build"
rm -f "$build"/naveko_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/naveko_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "cpack made no $deb"
echo "== $(basename "$deb")"
dpkg-deb --field "$deb" Package Version Architecture Depends Recommends

# Exactly these files, so that nothing of the tests or the demo server slips in.
expected="./usr/bin/naveko
./usr/bin/naveko-cli
./usr/share/applications/org.naveko.naveko.desktop
./usr/share/bash-completion/completions/naveko-cli
./usr/share/doc/naveko/changelog.gz
./usr/share/doc/naveko/copyright
./usr/share/doc/naveko/naveko-guide.html
$(for s in 16 22 24 32 48 64 128 256; do echo "./usr/share/icons/hicolor/${s}x$s/apps/naveko.png"; done)
./usr/share/icons/hicolor/scalable/apps/naveko.svg
./usr/share/locale/en/LC_MESSAGES/naveko-cli.mo
./usr/share/locale/ja/LC_MESSAGES/naveko-cli.mo
./usr/share/man/ja/man1/naveko-cli.1.gz
./usr/share/man/man1/naveko-cli.1.gz
./usr/share/man/man1/naveko.1.gz
./usr/share/metainfo/org.naveko.naveko.metainfo.xml"
files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
diff <(echo "$expected" | sort) <(echo "$files") || fail "the package holds other files than these"
dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6' || fail "no dependency on Qt found"
for recommended in fonts-noto-cjk qt6-translations-l10n; do
  dpkg-deb --field "$deb" Recommends | grep -qw "$recommended" || fail "$recommended is not recommended"
done

echo "== lintian"
status=0
findings=$(lintian --fail-on error --display-info "$deb" 2>&1) || status=$?
# Run as root it says so; that note is no finding.
echo "$findings" | grep -v 'running with root privileges' || true
[ "$status" -eq 0 ] || fail "lintian found errors"

# One installation at a time on this machine: another check waits here for the lock.
lock=/tmp/naveko-check-package.lock
exec 9>"$lock"
flock 9
# The machine's own naveko stays as it is: nothing is installed over it, nor purged with it.
before=$(dpkg-query -W -f='${db:Status-Status} ${Version}' naveko 2>/dev/null || true)
case "$before" in
  "" | not-installed*) ;;
  *) fail "naveko is on this machine ($before) and is left as it is, so the installed programs were not checked; remove it first (dpkg --purge naveko)" ;;
esac
[ ! -e /usr/bin/naveko.ini ] ||
  fail "/usr/bin/naveko.ini is on this machine and is left as it is, so the installed programs were not checked"
scratch=$(mktemp -d /tmp/naveko-check-package.XXXXXX)
chmod 755 "$scratch"
server=""
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  $sudo rm -f /usr/bin/naveko.ini
  $sudo dpkg --purge naveko >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
echo "== install"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  -o DPkg::Lock::Timeout=300 "$deb" >/dev/null
[ "$(command -v naveko-cli)" = /usr/bin/naveko-cli ] || fail "naveko-cli is not in /usr/bin"

echo "== desktop-file-validate, appstreamcli validate, man"
desktop-file-validate /usr/share/applications/org.naveko.naveko.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.naveko.naveko.metainfo.xml
for page in man1/naveko man1/naveko-cli ja/man1/naveko-cli; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "/usr/share/man/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
done

# The user: nobody, with a home of its own; it runs from /, which it cannot write.
home="$scratch/home"
mkdir -p "$home" "$scratch/runtime"
chown nobody: "$home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
data="$home/data"
as_user() {
  (cd / && setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$data" \
    XDG_RUNTIME_DIR="$scratch/runtime" LANG=C.UTF-8 "$@")
}
as_user sh -c '! test -w .' || fail "the user can write /"

echo "== naveko-cli --version (as nobody)"
as_user naveko-cli --version

# The Japanese locale of the check is made without root, as the tests make theirs.
echo "== naveko-cli in Japanese (as nobody)"
mkdir -p "$scratch/locales"
localedef -i ja_JP -f UTF-8 "$scratch/locales/ja_JP.UTF-8"
japanese=$(as_user env LOCPATH="$scratch/locales" LANG=ja_JP.UTF-8 naveko-cli frob 2>&1) || true
echo "$japanese"
[ "$japanese" = "$(printf "naveko-cli: 不明なコマンドです: frob\n詳しくは 'naveko-cli --help' を実行してください。")" ] ||
  fail "the installed naveko-cli did not read its Japanese catalogue"

echo "== naveko's first start (as nobody, offscreen)"
# The window stays open until it is closed; once its settings are written whole (the last
# key is the default server's QueryRow) it is ended.
ini="$home/.config/naveko/naveko.ini"
as_user sh -c 'QT_QPA_PLATFORM=offscreen naveko & program=$!
  for _ in $(seq 300); do grep -qs QueryRow "$1" && break; sleep 0.1; done
  kill "$program"; wait "$program" 2>/dev/null; exit 0' sh "$ini"
grep -qs QueryRow "$ini" || fail "the desktop program's first start wrote no $ini"

# A naveko.ini beside the installed executable is portable use: it is read there.
echo "== naveko-cli servers with a naveko.ini beside it (as nobody)"
printf '[Server_BESIDE]\r\nServerName="beside"\r\nURL="http://127.0.0.1:1/kvr/"\r\n' |
  $sudo tee /usr/bin/naveko.ini >/dev/null
beside=$(as_user naveko-cli servers)
$sudo rm -f /usr/bin/naveko.ini
[ "$beside" = "$(printf 'BESIDE\tbeside\thttp://127.0.0.1:1/kvr/')" ] ||
  fail "the naveko.ini beside the installed executable was not read: $beside"

echo "== bash completion (as nobody)"
completion() {
  as_user bash -c '. /usr/share/bash-completion/completions/naveko-cli
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _naveko_cli; echo "${COMPREPLY[*]}"' sh "$@"
}
[ "$(completion naveko-cli '')" = "get batch servers server list index verify discover mirror --help --version" ] ||
  fail "completion of commands"
[ "$(completion naveko-cli get '')" = "HN" ] || fail "completion of server IDs"
[ "$(completion naveko-cli server set '')" = "HN" ] || fail "completion of server set's ID"
[ "$(completion naveko-cli server set HN Query)" = "QueryVid QueryTurn QueryPageNo QueryRow QueryVillageList" ] ||
  fail "completion of a server's keys"
[ "$(completion naveko-cli --quiet get '')" = "HN" ] || fail "completion of server IDs after an option"
[ "$(completion naveko-cli mirror HN '')" = "HN" ] || fail "completion of mirror's server IDs"
[ "$(completion naveko-cli verify /usr/share/doc/nav)" = /usr/share/doc/naveko ] ||
  fail "completion of village folders"
[ "$(completion naveko-cli batch /usr/share/doc/naveko/co)" = /usr/share/doc/naveko/copyright ] ||
  fail "completion of files"

echo "== naveko-cli get HN 1 (as nobody, from /)"
# A finished village of the tests' own, of 7 requests (a minute at the 10-second interval).
"$build/bin/naveko-demo-server" --port 0 --data "$top/tests/cli/data" \
  --log "$scratch/server.log" >"$scratch/server.out" &
server=$!
for _ in $(seq 50); do
  [ -s "$scratch/server.out" ] && break
  sleep 0.1
done
port=$(head -n 1 "$scratch/server.out")
[ -n "$port" ] || fail "the demo server did not start"
# The default server's URL names the demo server's usual port; this one was picked free.
sed -i "s|127\.0\.0\.1:18461|127.0.0.1:$port|" "$ini"
as_user naveko-cli get HN 1
village="$data/naveko/log/HN/kvr/1"
for page in endpage.html vinfo.html 0_1.html 0_memo.html 0_memohist.html; do
  [ -s "$village/$page" ] || fail "$village/$page was not saved"
done
[ -s "$data/naveko/log/HN/kvr/img/mark.png" ] || fail "the village's image was not saved"
[ "$(wc -l <"$scratch/server.log")" -eq 7 ] || fail "the server saw other requests than 7"
[ -s "$village/naveko-village.json" ] || fail "the village's manifest was not written"
[ -s "$data/naveko/log/index.html" ] || fail "the library's index page was not written"
echo "saved in $village"
echo "check-package: all checks passed"
