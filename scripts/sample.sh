#!/usr/bin/env bash
# Builds everything, makes the sample product's setup with velmora-build and runs it under
# wine64: a silent installation through Windows Installer (showing what it installed and where
# its installation cache is), a run with windows on an Xvfb display whose pages are clicked
# through with the GUI driver, and the silent removal. Then the same project as a web build: its
# files in a web block served by lighttpd on a loopback port, installed silently from there and
# removed again.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELMORA_BUILD:-$root/build}
bash "$root/scripts/build.sh" sample
source "$root/scripts/display.sh"
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}"
# Wine's menu helper would keep the support folder busy after a shortcut is made.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="

out="$build/sample"
rm -rf "$out"
# The sample's plug-in library is built with the engine; the builder packs it from this folder.
plugins="$build/sample-plugins"
mkdir -p "$plugins/Sample"
cp "$build/win64/tests/sample-plugin.dll" "$plugins/Sample/"
build_sample() { # output folder, extra builder options...
  local dir=$1; shift
  "$build/host/tools/velmora-build" build "$root/samples/installer/product.vmp" \
    --stub "$build/win64/engine/velmora-stub.exe" --out "$dir" --kel "$build/win64/kel/kel.lib" --plugins "$plugins" "$@"
}
build_sample "$out"

winpath() { echo "Z:$1" | tr / '\\'; }
decode() { iconv -f UTF-16LE -t UTF-8 "$1" 2>/dev/null | tr -d '\r' | grep -a '^ *<' || true; }
target="$out/Installed"

# One wine server for the whole run: a driver call that started it would leave the server and
# its services holding the output pipe the script reads.
/usr/lib/wine/wineserver -p 60 >/dev/null 2>&1 </dev/null || true
bash "$root/scripts/wine-run.sh" cmd /c exit 0 >/dev/null 2>&1 || true
driver() { bash "$root/scripts/wine-run.sh" "$build/win64/tests/velmora-gui-driver.exe" "$@"; }
title="$(sed -n 's/^title: *//p' "$root/samples/installer/product.vmp") Setup"   # the pages' caption
accept="I accept the terms of the license agreement"
language_dialog="Select Setup Language"

# Answers the sample's pages as a user taking every default would: reads and accepts a licence,
# then presses the first of Next, Install and Finish that is there; a page without one of them
# (a progress page) is left to finish on its own.
screens="$out/screens"
shots=0
last_shot=""
shot() { # the page on screen, cropped from the display, saved as the next numbered PNG unless unchanged
  local x y w h file sum
  [ "$shots" -lt 20 ] || return 0
  read -r x y w h < <(driver rect "$title" 2>/dev/null | tr -d '\r') || return 0
  file="$screens/$(printf %02d $((shots + 1)))-page.png"
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$file" 2>/dev/null || return 0
  sum=$(md5sum < "$file")
  if [ "$sum" = "$last_shot" ]; then rm -f "$file"; return 0; fi
  last_shot=$sum
  shots=$((shots + 1))
  echo "   screenshot: $file"
}

click_through() { # pid of the running setup
  mkdir -p "$screens"
  while kill -0 "$1" 2>/dev/null; do
    # The sample asks for its language first: the one it offers (the user's) is taken.
    if driver wait "$language_dialog" "" 0.2 >/dev/null 2>&1; then
      echo "   language: $(driver get "$language_dialog" "ComboBox#1" 2>/dev/null | sed -n 's/.*text=//p' | tr -d '\r')"
      driver click "$language_dialog" "OK" >/dev/null 2>&1 || true
      sleep 0.5
    fi
    if driver wait "$title" "" 1 >/dev/null 2>&1; then
      sleep 0.3   # painted
      shot
      if driver get "$title" "$accept" 2>/dev/null | grep -q "checked=0"; then
        driver scroll "$title" "Edit#1" && driver click "$title" "$accept" && echo "   page: accepted the licence"
        shot
      fi
      for button in "Next >" "Install" "Finish"; do
        if driver click "$title" "$button" 2>/dev/null; then echo "   page: $button"; sleep 0.5; break; fi
      done
    fi
  done
}

run() { # name, arguments... (a run without /s has its pages clicked through); the setup in $out
  local name=$1; shift
  rm -f "$out/result.txt" "$out/plugin.txt"
  echo "== sample setup ($name): setup.exe $*"
  set +e
  timeout -k 5 300 bash "$root/scripts/wine-run.sh" "$out/setup.exe" "$@" "/l=$(winpath "$out/$name.log")" &
  local setup=$!
  case " $* " in *" /s "*) ;; *) click_through "$setup" ;; esac
  wait "$setup"
  local code=$?
  set -e
  echo "exit code: $code"
  [ -f "$out/result.txt" ] && echo "result: $(tr -d '\r' < "$out/result.txt" | tail -1)"
  [ -f "$out/plugin.txt" ] && echo "plug-in: $(tr -d '\r' < "$out/plugin.txt" | tail -1)"
  echo "trace markers:"; decode "$out/$name.log" | sed 's/^/  /'
  [ "$code" -eq 0 ] || exit "$code"
}

run install /s "TARGETDIR=$(winpath "$target")"
echo "installed files:"; find "$target" -type f | sed "s|^$out/|  |"
# The installation cache is the folder named by the revision code.
revision=$(sed -n 's/^revision-code: *//p' "$root/samples/installer/product.vmp")
show_cache() {
  local cache
  cache=$(find "$WINEPREFIX/drive_c" -type d -iname "$revision" 2>/dev/null | head -1 || true)
  if [ -n "$cache" ]; then
    echo "installation cache: ${cache#"$WINEPREFIX/"}"
    ls -A "$cache" | sed 's/^/  /'
  fi
}
show_cache

run remove /s "TARGETDIR=$(winpath "$target")" REMOVE=TRUE MODIFY=FALSE
echo "left after removal: $(find "$target" -type f 2>/dev/null | wc -l) files"

# With windows: the script's own default folder; then removed again, silently.
run wizard
run remove-wizard-install /s REMOVE=TRUE MODIFY=FALSE

# The web build: the same project as build kind 2. Its files go into the web block sample.7zip
# (its SHA-256 in the payload), which a loopback lighttpd serves; the package reads them from
# the installation cache once the engine has downloaded and unpacked the block.
out="$build/sample-web"
rm -rf "$out"
build_sample "$out" --build-kind 2
target="$out/Installed"
mkdir -p "$out/www"
mv "$out/sample.7zip" "$out/www/"   # not beside the setup, or the engine would take it from there
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'server.modules = ("mod_accesslog")\nserver.document-root = "%s"\nserver.port = %s\nserver.bind = "127.0.0.1"\n'\
'server.errorlog = "%s"\naccesslog.filename = "%s"\n' "$out/www" "$port" "$out/lighttpd.log" "$out/access.log" > "$out/lighttpd.conf"
lighttpd -D -f "$out/lighttpd.conf" &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.05; done
web="http://127.0.0.1:$port/"
echo "web block: ${web}sample.7zip, $(stat -c %s "$out/www/sample.7zip") bytes, SHA-256 $(sha256sum "$out/www/sample.7zip" | cut -d' ' -f1)"
echo "package: setup.msi, $(stat -c %s "$out/setup.msi") bytes (the files are not in it)"
run web-install /s "TARGETDIR=$(winpath "$target")" "SAMPLEWEB=$web"
echo "served: $(awk '{print $6, $7, $9}' "$out/access.log" | tr -d '"' | paste -sd, -)"
echo "installed files:"; find "$target" -type f | sed "s|^$out/|  |"
show_cache
run web-remove /s "TARGETDIR=$(winpath "$target")" REMOVE=TRUE MODIFY=FALSE
echo "left after removal: $(find "$target" -type f 2>/dev/null | wc -l) files"
