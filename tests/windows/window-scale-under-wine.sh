#!/usr/bin/env bash
# Brennvik.exe under Wine at 100 %, 125 %, 150 % and 200 % (LogPixels 96,
# 120, 144 and 192 in a prefix of its own): every control at its designed
# place scaled by dpi/96 and rounded as MulDiv rounds, the client area
# likewise (275 x 155 at 150 %), and every caption whole on the screen,
# judged on the pixels drawn. Set SCREENSHOTS to a folder to keep a picture
# at each scale.
#   window-scale-under-wine.sh WINE BRENNVIK.EXE FORM-PROBE.EXE
set -euo pipefail
wine=$1
program=$(realpath "$2")
probe=$(realpath "$3")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
source "$(dirname "${BASH_SOURCE[0]}")/../support/x-session.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

start_x_session
# A prefix of its own, whose LogPixels it may change.
export BRENNVIK_WINE_PREFIX=$work/prefix
end_wine() { "$(dirname "$wine")/wineserver" -k 2>/dev/null || true; }
trap 'end_wine; end_x_session' EXIT
"$wine" wineboot -i >/dev/null 2>&1 || fail "no Wine prefix"
mkdir "$work/folder"
cd "$work/folder"

# The form as designed at 96 dots per inch: class, left, top, width, height.
designed=(
  "Button 16 64 153 33"
  "Edit 104 8 73 21"
  "Edit 104 40 73 21"
  "Static 8 10 89 13"
  "Static 8 40 72 13"
)
scaled() { echo $(( ($1 * $2 + 48) / 96 )); }

# Where the rendered caption of a control ends: the columns and rows of ink
# in its rectangle, `inset` pixels in from each side, as "WIDTH HEIGHT X Y".
ink() {
  local left=$1 top=$2 width=$3 height=$4 inset=$5
  convert "$work/shot.png" -crop "$((width - 2 * inset))x$((height - 2 * inset))+$((origin_x + left + inset))+$((origin_y + top + inset))" \
    +repage -fuzz 20% -trim -format '%w %h %X %Y' info:
}

for dpi in 96 120 144 192; do
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  end_wine
  "$wine" "$program" &
  layout=
  for _ in $(seq 300); do
    layout=$("$wine" "$probe" layout 2>/dev/null | tr -d '\r') && break
    sleep 0.2
  done
  [[ -n $layout ]] || fail "$dpi dpi: the window did not appear"

  [[ $(sed -n 's/^dpi //p' <<<"$layout") == "$dpi" ]] || fail "$dpi dpi: the window reports $(grep dpi <<<"$layout")"
  client=$(sed -n 's/^client //p' <<<"$layout")
  [[ $client == "$(scaled 183 "$dpi") $(scaled 103 "$dpi")" ]] || fail "$dpi dpi: client area $client"
  [[ $dpi -ne 144 || $client == "275 155" ]] || fail "150 %: client area $client, not 275 155"
  expected=$(for control in "${designed[@]}"; do
    read -r kind left top width height <<<"$control"
    echo "$kind $(scaled "$left" "$dpi") $(scaled "$top" "$dpi") $(scaled "$width" "$dpi") $(scaled "$height" "$dpi")"
  done | sort)
  placed=$(grep -E '^(Button|Edit|Static) ' <<<"$layout" | cut -d' ' -f1-5 | sort)
  [[ $placed == "$expected" ]] || fail "$dpi dpi: controls at
$placed
expected
$expected"

  # With the focus in a field the button has no default frame and no focus
  # rectangle, so that only its caption is ink inside it.
  main=$(xdotool search --onlyvisible --name '^Brennvik$' | head -1)
  activate "$main"
  xdotool key Tab
  sleep 0.5
  eval "$(xwininfo -id "$main" | sed -n 's/^ *Absolute upper-left X: *\(-*[0-9]*\)/origin_x=\1/p; s/^ *Absolute upper-left Y: *\(-*[0-9]*\)/origin_y=\1/p')"
  import -window root "$work/shot.png"
  [[ -n ${SCREENSHOTS:-} ]] && cp "$work/shot.png" "$SCREENSHOTS/window-$dpi-dpi.png"
  while read -r kind left top width height _; do
    [[ $kind == Edit ]] && continue
    inset=0
    [[ $kind == Button ]] && inset=$(scaled 3 "$dpi")
    read -r ink_width ink_height ink_x ink_y <<<"$(ink "$left" "$top" "$width" "$height" "$inset")"
    room_x=$((width - 2 * inset))
    room_y=$((height - 2 * inset))
    # Ink that reaches an edge of the room is a caption cut off there.
    (( ink_x > 0 && ink_x + ink_width < room_x && ink_y > 0 && ink_y + ink_height < room_y )) ||
      fail "$dpi dpi: the caption of the $kind at $left,$top does not fit: ink ${ink_width}x${ink_height}+$ink_x+$ink_y in ${room_x}x${room_y}"
  done < <(grep -E '^(Button|Static) ' <<<"$layout")
  end_wine
  echo "$dpi dpi: client $client, controls scaled, captions whole"
done
