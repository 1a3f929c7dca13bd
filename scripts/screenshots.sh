#!/usr/bin/env bash
# Shows every standard page (pages/standard) in a setup under wine64 on an Xvfb display and
# saves a PNG of each under build/screenshots/ for review: welcome, license, destination,
# components, ready, progress (and its cancel question), maintenance and finish, and a page of
# every other control kind, of the folder controls, of an index page and of a movie frame
# (scripts/controls_page.py), and the sample (samples/installer) in German after its language
# dialog. The pages are clicked through with the
# GUI driver, as a user would.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELMORA_BUILD:-$root/build}
if [ ! -x "$build/host/tools/velmora-build" ] || [ ! -f "$build/win64/engine/velmora-stub.exe" ] ||
   [ ! -f "$build/win64/tests/velmora-gui-driver.exe" ]; then
  bash "$root/scripts/build.sh"
fi
source "$root/scripts/display.sh"
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}"
wine() { bash "$root/scripts/wine-run.sh" "$@"; }
# One wine server for the whole run: a driver call that started it would leave the server and
# its services holding the output pipe the script reads.
/usr/lib/wine/wineserver -p 60 >/dev/null 2>&1 </dev/null || true
# There is no window manager on the display: Wine draws the frames itself, so captions show.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1

out="$build/screenshots"
work="$out/setup"
rm -rf "$out"
mkdir -p "$work/resources"
cp "$root"/pages/standard/* "$work/resources/"
echo "not inspected" > "$work/package.msi"
python3 "$root/scripts/controls_page.py" > "$work/resources/controls.dfm.txt"
: > "$work/resources/controls.dfm.kelf"
python3 "$root/scripts/controls_page.py" folders > "$work/resources/folders.dfm.txt"
: > "$work/resources/folders.dfm.kelf"
python3 "$root/scripts/controls_page.py" index > "$work/resources/index.dfm.txt"
: > "$work/resources/index.dfm.kelf"
python3 "$root/scripts/controls_page.py" movie > "$work/resources/movie.dfm.txt"
: > "$work/resources/movie.dfm.kelf"
# The movie page's player: the test stand-in (Wine has no Flash player), shipped as flash.ocx and
# registered by the page; a stored movie header of 300 x 200 pixels.
cp "$build/win64/tests/fake-flash-player.dll" "$work/resources/flash.ocx"
printf 'FWS\x0a\x40\x00\x00\x00\x70\x00\x0b\xb8\x00\x00\x7d\x00\x00' > "$work/resources/movie.swf"
# An index page with headings, styles, links, a list, a picture and a rule; after three seconds
# it refreshes to a second page, whose title becomes the page's caption.
python3 - "$work/resources/logo.bmp" <<'PY'
import struct, sys
w = h = 48
rows = b"".join(bytes((x * 5, 120 + y * 2, 240 - x * 4)) for y in range(h) for x in range(w))
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
open(sys.argv[1], "wb").write(b"BM" + struct.pack("<IHHI", 14 + 40 + len(rows), 0, 0, 54) + info + rows)
PY
cat > "$work/resources/index.htm" <<'HTML'
<html><head><title>Screens Sample</title><meta http-equiv="refresh" content="3; url=index2.htm"></head>
<body bgcolor="#FFFFF4" link="#0055AA">
<h1 align="center">Screens Sample 2.1</h1>
<p><img src="logo.bmp" width="48" height="48"> Welcome to the <b>Screens Sample</b>. This page is the
project's <i>index page</i>: paragraphs wrap to the width of the viewer, and links such as
<a href="readme.htm">the readme</a> or <a href="http://example.test/">the web site</a> are hot spots.</p>
<h3>What is new</h3>
<ul><li>A faster installer</li><li>Languages: English, <u>German</u> and French</li>
<li><font color="#AA0000">Red text</font> for the important parts</li></ul>
<hr><p align="center">&copy; Screens Sample &amp; Co</p></body></html>
HTML
cat > "$work/resources/index2.htm" <<'HTML'
<html><head><title>Screens Sample - Refreshed</title></head><body>
<h2>Refreshed page</h2><p>The first page asked to refresh after three seconds; this is the page it named.</p>
</body></html>
HTML
{
  echo "SCREENS SAMPLE LICENCE AGREEMENT"
  echo
  for i in $(seq 1 30); do
    echo "$i. This is clause $i of the sample licence. It is long enough to wrap in the memo and to need scrolling."
  done
} | sed 's/$/\r/' > "$work/resources/license.txt"

dialog() { # name, modal
  printf 'Display Dialog\n  dialog: %s\n  result-variable: PAGE\n  modal: %s\n  condition-variable:\n  reserved:\n  invert-condition: FALSE\n' "$1" "$2"
}
{
  cat <<'EOF'
[product]
title: Screens Sample
product-code: {6A5B4C3D-2E1F-4A0B-9C8D-7E6F5A4B3C2D}
revision-code: {7B6C5D4E-3F2A-4B1C-8D9E-0F1A2B3C4D5E}
version: 2.1

[build]
package: package.msi
resources: resources

[script]
Set Variable
  | TARGETDIR
  | C:\Program Files\Screens Sample
Define Component
  | Program
  | TRUE
  | The program, its settings and the uninstaller.
Define Component
  | Program\Help
  | TRUE
  | The manual.
Define Component
  | Samples
  | FALSE
  | Example projects to start from.
Set Variable
  | PROGRESSTEXT
  | Copying files...
Set Variable
  | PROGRESS
  | 40
EOF
  for page in welcome license destination components ready progress maintenance finish controls folders index movie; do
    dialog "$page" TRUE
  done
} > "$work/project.vmp"

"$build/host/tools/velmora-build" build "$work/project.vmp" --stub "$build/win64/engine/velmora-stub.exe" \
  --out "$work/out" --kel "$build/win64/kel/kel.lib" >/dev/null

title="Screens Sample Setup"
driver() { wine "$build/win64/tests/velmora-gui-driver.exe" "$@"; }
shot() { # name: the page's window, cropped from the screen
  local x y w h
  read -r x y w h < <(driver rect "$title" | tr -d '\r')
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out/$1.png"
  echo "screenshot: $out/$1.png"
}
page() { # control the page shows, name of the screenshot
  driver wait "$title" "$1" 30
  shot "$2"
}

timeout -k 5 300 bash "$root/scripts/wine-run.sh" "$work/out/setup.exe" >/dev/null 2>&1 &
setup=$!
# A step that fails leaves no setup behind on the display.
trap 'kill "$setup" 2>/dev/null || true' EXIT

page "Welcome to the Screens Sample Setup Wizard" 1-welcome
driver click "$title" "Next >"
page "I accept the terms of the license agreement" 2-license
driver scroll "$title" "Edit#1"
driver click "$title" "I accept the terms of the license agreement"
shot 2-license-accepted
driver click "$title" "Next >"
page "Browse..." 3-destination
driver click "$title" "Next >"
page "Description" 4-components
driver click "$title" "Next >"
page "Install" 5-ready
driver click "$title" "Install"
page "Copying files..." 6-progress
driver click "$title" "Cancel"
driver wait "Screens Sample - Velmora Wizard" "Yes" 10
shot 6-progress-cancel
driver click "Screens Sample - Velmora Wizard" "Yes"
page "Modify: choose which features are installed" 7-maintenance
driver click "$title" "Next >"
page "Finish" 8-finish
driver click "$title" "Finish"
page "Create a desktop icon" 9-controls
driver click "$title" "Next >"
page "Choose a drive, open a folder with a double click and pick a file:" 10-folders
driver click "$title" "Next >"
driver wait "$title" "VelmoraHtmlViewer#1" 30
shot 11-index
# The refresh loads the second page and its title becomes the caption.
title="Screens Sample - Refreshed"
driver wait "$title" "" 15
shot 12-index-refreshed
driver click "$title" "Next >"
title="Screens Sample Setup"
driver wait "$title" "VelmoraFakeMoviePlayer#1" 30
sleep 0.5
shot 13-movie
driver click "$title" "Next >"
driver gone "$title" 30
wait "$setup"

# The sample in German: the language dialog, then its pages and the engine's own cancel
# question in the language chosen there.
mkdir -p "$out/sample-plugins/Sample"
cp "$build/win64/tests/sample-plugin.dll" "$out/sample-plugins/Sample/"
"$build/host/tools/velmora-build" build "$root/samples/installer/product.vmp" --stub "$build/win64/engine/velmora-stub.exe" \
  --out "$out/sample" --kel "$build/win64/kel/kel.lib" --plugins "$out/sample-plugins" >/dev/null
timeout -k 5 300 bash "$root/scripts/wine-run.sh" "$out/sample/setup.exe" >/dev/null 2>&1 &
setup=$!
title="Select Setup Language"
driver wait "$title" "OK" 30
shot 14-language
driver choose "$title" "ComboBox#1" German
shot 14-language-german
driver click "$title" "OK"
title="Velmora Installer Sample Setup"
page "Weiter >" 15-welcome-german
driver click "$title" "Weiter >"
page "Lizenzvereinbarung" 16-license-german
driver click "$title" "Abbrechen"
title="Velmora Installer Sample - Velmora Wizard"
driver wait "$title" "Yes" 10
shot 17-cancel-german
driver click "$title" "Yes"
wait "$setup"
