#!/usr/bin/env bash
# Tests a built .deb the way an administrator meets it: installed, its manual pages,
# completion, desktop entry and scheduling examples in place, a batch report and the
# morning-report service run from the installed paths (by root and by an ordinary
# user, whose logs then go to the user's state folder), then purged without a trace.
#
# Usage: tests/package/install_test.sh PACKAGE.deb
# As root on a machine where the package is not installed (CI), the package is
# installed on the machine with apt-get and purged afterwards. Anywhere else it is
# unpacked into a throwaway root and run from there; its Depends are checked
# against the installed packages instead. ZPX_PACKAGE_TEST=unpacked forces the latter.
set -euo pipefail
deb="$(readlink -f "$1")"
work="$(mktemp -d /tmp/zpx-package.XXXXXX)"
chmod 755 "$work"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
check() { # description, command...
  local what="$1"
  shift
  if "$@" >"$work/check.out" 2>&1; then
    echo "ok: $what"
  else
    fail "$what"
    sed 's/^/    /' "$work/check.out" >&2
  fi
}

if [ "${ZPX_PACKAGE_TEST:-}" != unpacked ] && [ "$(id -u)" -eq 0 ] && ! dpkg-query -W -f='${Status}' zpx0417 2>/dev/null | grep -q 'ok installed'; then
  mode=machine
else
  mode=unpacked
fi
cleanup() {
  if [ "$mode" = machine ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq zpx0417 >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ "$mode" = machine ]; then
  echo "Installing $deb on this machine"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; exit 1; }
  root=""
  usr_bin=/usr/bin
  dpkg-query -L zpx0417 >"$work/files"
else
  echo "Unpacking $deb into $work/root"
  dpkg-deb -x "$deb" "$work/root"
  root="$work/root"
  usr_bin="$root/opt/zpx0417/bin" # the /usr/bin links point at the real /opt
  # what postinst does
  cp -p "$root/opt/zpx0417/DAT/IDPARAM.INI.template" "$root/opt/zpx0417/DAT/IDPARAM.INI"
  depends="$(dpkg-deb -f "$deb" Depends)"
  missing=""
  for dep in $(echo "$depends" | tr ',' '\n' | sed 's/([^)]*)//; s/|.*//; s/ //g'); do
    dpkg-query -W -f='${Status}' "$dep" 2>/dev/null | grep -q 'ok installed' || missing="$missing $dep"
  done
  check "every Depends is installed${missing:+ (missing:$missing)}" test -z "$missing"
fi
dpkg-deb -c "$deb" >"$work/contents"
prefix="$root/opt/zpx0417"
share="$root/usr/share"

# --- what the package puts in place ------------------------------------------------
for exe in ZPX0417 zpxmenu zpxdemo zpx0417-daily-report; do
  check "$exe in the program folder" test -x "$prefix/bin/$exe"
  check "manual page $exe(1) in the package" grep -q "/usr/share/man/man1/$exe.1.gz\$" "$work/contents"
  if [ "$mode" = machine ]; then
    check "/usr/bin/$exe leads to the program folder" \
      test "$(readlink -f "/usr/bin/$exe")" = "/opt/zpx0417/bin/$exe"
  fi
done
check "message catalogue beside the program" test -s "$prefix/bin/IDMSG.MDB"
check "IDPARAM.INI made from its template" test -s "$prefix/DAT/IDPARAM.INI"
check "LOG folder" test -d "$prefix/LOG"
check "desktop entry is valid" desktop-file-validate "$share/applications/zpx0417.desktop"
check "desktop entry starts through the hand-over check" \
  grep -qx 'Exec=ZPX0417 --from-desktop-menu' "$share/applications/zpx0417.desktop"
check "icon" test -s "$share/icons/hicolor/scalable/apps/zpx0417.svg"
check "bash completion parses" bash -n "$share/bash-completion/completions/ZPX0417"
for example in zpx0417-daily-report.service zpx0417-daily-report.timer \
  zpx0417-daily-report.crontab daily-report.conf; do
  check "scheduling example $example" test -s "$share/doc/zpx0417/examples/$example"
done
check "copyright" test -s "$share/doc/zpx0417/copyright"
if [ "$mode" = machine ]; then
  # Minimal images may leave out manual pages (dpkg path-exclude) or man itself.
  if command -v man >/dev/null && [ -e /usr/share/man/man1/ZPX0417.1.gz ]; then
    check "man finds ZPX0417(1)" man -w ZPX0417
  fi
  if command -v systemd-analyze >/dev/null; then
    mkdir -p "$work/runtime"
    chmod 700 "$work/runtime"
    check "the systemd units verify" env XDG_RUNTIME_DIR="$work/runtime" \
      systemd-analyze verify --user "$share/doc/zpx0417/examples/zpx0417-daily-report.timer" \
      "$share/doc/zpx0417/examples/zpx0417-daily-report.service"
  fi
fi

# --- running it ---------------------------------------------------------------------
zpx="$usr_bin/ZPX0417"
check "ZPX0417 report --help" bash -c "'$zpx' report --help | grep -q sales-ranking"

data="$work/data"
mkdir -p "$data"
hq="Provider=SQLite;Data Source=$data/HQ.db"
check "zpxdemo makes a demo chain" "$usr_bin/zpxdemo" --connect "$hq" --stores 2 --days 2
chmod -R a+rwX "$data"
stores="$("$zpx" list stores --connect "$hq" | cut -f2 | paste -sd, -)"
day="$(date -d yesterday +%Y/%m/%d)"
report=(report sales-ranking --connect "$hq" --from "$day" --to "$day" --stores "$stores"
  --all-categories --rank 10)

check "batch report by root" "$zpx" "${report[@]}" --pdf "$data/root.pdf" --csv "$data/root.csv"
check "its PDF" test -s "$data/root.pdf"
check "its CSV" test -s "$data/root.csv"

# An ordinary user cannot write the installed LOG folder: the logs go to the user's
# state folder and the trace log there says so.
if [ "$(id -u)" -eq 0 ] && [ "$mode" = machine ] && id nobody >/dev/null 2>&1; then
  home="$work/home"
  mkdir -p "$home/runtime"
  chmod 700 "$home/runtime"
  chown -R nobody "$home"
  check "batch report by an ordinary user" setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env HOME="$home" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime" \
    "$zpx" "${report[@]}" --csv "$data/user.csv"
  check "the user's trace log says where the logs went" \
    grep -qF "$home/state/zpx/LOG" "$home/state/zpx/LOG/ZPX0417.LOG"
  check "no log of the user's in the program's LOG folder" \
    test ! -e "$prefix/LOG/ZPX0417.LOG" -o "$(stat -c %U "$prefix/LOG/ZPX0417.LOG" 2>/dev/null)" = root
fi

# The service's own command line, as systemd would run it (%E: the user's config home).
config="$work/config"
mkdir -p "$config/zpx"
cat >"$config/zpx/daily-report.conf" <<EOF
ZPX_CONNECT=$hq
ZPX_REPORT_DIR=$work/reports
ZPX_FORMATS=pdf csv xlsx
ZPX_TIMEOUT=600
EOF
exec_start="$(sed -n 's/^ExecStart=//p' "$share/doc/zpx0417/examples/zpx0417-daily-report.service")"
exec_start="${exec_start//%E/$config}"
[ "$mode" = machine ] || exec_start="${exec_start//\/usr\/bin\//$usr_bin/}"
check "the service's command line" env HOME="$work" bash -c "$exec_start"
today="$(date +%Y-%m-%d)"
for file in sales-ranking.pdf sales-ranking.csv sales-ranking.xlsx; do
  check "dated folder holds $file" test -s "$work/reports/$today/$file"
done

# --- removing it --------------------------------------------------------------------
if [ "$mode" = machine ]; then
  check "purge" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq zpx0417
  left=""
  while read -r path; do
    [ -d "$path" ] && continue # shared folders such as /usr/share/man stay
    [ -e "$path" ] || [ -L "$path" ] && left="$left $path"
  done <"$work/files"
  check "no file of the package is left${left:+ (left:$left)}" test -z "$left"
  check "no program folder is left" test ! -e /opt/zpx0417
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures package check(s) failed" >&2
  exit 1
fi
echo "Package checks passed ($mode)"
