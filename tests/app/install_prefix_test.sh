#!/usr/bin/env bash
# Installs the whole build twice and checks where every file goes:
#  - to a prefix of the user's own (as `cmake --install build --prefix ~/.local`):
#    everything lands under that prefix, nothing anywhere else, no links made;
#  - to the package's prefix under a staging root (as the .deb is built): the program
#    folder under /opt/zpx0417, the desktop entry, icon, completions, manual pages,
#    documentation and links under /usr, as the package always had them.
#
# Usage: tests/app/install_prefix_test.sh BUILD-FOLDER
set -uo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d /tmp/zpx-prefix.XXXXXX)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The system files, relative to their root (the prefix, or /usr for the package).
system_files=(
  share/applications/zpx0417.desktop
  share/icons/hicolor/scalable/apps/zpx0417.svg
  share/bash-completion/completions/ZPX0417
  share/bash-completion/completions/zpxdemo
  share/lintian/overrides/zpx0417
  share/doc/zpx0417/copyright
  share/doc/zpx0417/changelog.gz
  share/doc/zpx0417/examples/zpx0417-daily-report.timer
)
if grep -q '^ZPX_MANPAGES:BOOL=ON' "$build/CMakeCache.txt"; then
  system_files+=(share/man/man1/ZPX0417.1.gz share/man/man1/zpxdemo.1.gz)
fi

# installed_paths LOG: every path cmake says it installed, linked or left as it was.
installed_paths() {
  sed -nE 's/^-- (Installing|Up-to-date|Link): ([^ ]+).*/\2/p' "$1"
}

# 1. A prefix of the user's own.
user_prefix="$work/home/.local"
if ! cmake --install "$build" --prefix "$user_prefix" >"$work/user.log" 2>&1; then
  cat "$work/user.log" >&2
  exit 1
fi
while read -r path; do
  case "$path" in
    "$user_prefix"/*) ;;
    *) fail "installed outside the prefix: $path" ;;
  esac
done < <(installed_paths "$work/user.log")
[ -n "$(installed_paths "$work/user.log")" ] || fail "the install named no file"
for f in "${system_files[@]}" bin/ZPX0417 bin/IDMSG.MDB DAT/IDPARAM.INI.template; do
  [ -f "$user_prefix/$f" ] || fail "missing under the prefix: $f"
done
grep -q '^-- Link:' "$work/user.log" && fail "links made for an install to a prefix of its own"

# 2. The package layout, staged as the package build stages it.
stage="$work/stage"
if ! DESTDIR="$stage" cmake --install "$build" --prefix /opt/zpx0417 >"$work/package.log" 2>&1; then
  cat "$work/package.log" >&2
  exit 1
fi
while read -r path; do
  case "$path" in
    "$stage"/opt/zpx0417/* | "$stage"/usr/*) ;;
    *) fail "staged outside /opt/zpx0417 and /usr: $path" ;;
  esac
done < <(installed_paths "$work/package.log")
for f in "${system_files[@]}"; do
  [ -f "$stage/usr/$f" ] || fail "missing from the package layout: /usr/$f"
done
[ -f "$stage/opt/zpx0417/bin/ZPX0417" ] || fail "missing from the package layout: /opt/zpx0417/bin/ZPX0417"
[ "$(readlink "$stage/usr/bin/ZPX0417")" = /opt/zpx0417/bin/ZPX0417 ] ||
  fail "/usr/bin/ZPX0417 does not link to /opt/zpx0417/bin/ZPX0417"
[ -e "$stage/opt/zpx0417/share" ] && fail "the package layout has a share folder in /opt/zpx0417"

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "ok: every file under its prefix; the package layout unchanged"
