#!/usr/bin/env bash
# The window on a high-density screen: with QT_SCALE_FACTOR 1.5 and 2 the
# client area and every control grow by the factor, every caption is drawn
# whole inside its control, and the message window grows too with its text
# and button whole inside it; judged on the pixels of a real X server.
# Set SCREENSHOTS to a folder to keep the pictures.
#   scale-factor.sh BRENNVIK MAKE-SAMPLE-INDEX
set -euo pipefail
brennvik=$(realpath "$1")
make_sample=$(realpath "$2")
source "$(dirname "${BASH_SOURCE[0]}")/../support/x-session.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

start_x_session
mkdir "$work/folder"
cd "$work/folder"
"$make_sample" Anim.idx

# The captioned controls as designed: left, top, width, height.
captions=("8 10 89 13" "8 40 72 13" "16 64 153 33")
scaled() { awk -v v="$1" -v f="$2" 'BEGIN { printf "%d", v * f + 0.5 }'; }
# The ink of a picture (or of a rectangle of it) as "WIDTH HEIGHT X Y".
ink() { convert "$1" ${2:+-crop "$2" +repage} -fuzz 20% -trim -format '%w %h %X %Y' info:; }
# Whether the ink of a picture keeps off its edges, `inset` pixels in.
ink_inside() {
  local picture=$1 width=$2 height=$3 left=${4:-0} top=${5:-0} inset=${6:-0} w h x y
  read -r w h x y <<<"$(ink "$picture" "$((width - 2 * inset))x$((height - 2 * inset))+$((left + inset))+$((top + inset))")"
  (( x > 0 && y > 0 && x + w < width - 2 * inset && y + h < height - 2 * inset ))
}
window_of() {
  local id
  for _ in $(seq 200); do
    for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
      [[ $id != "${2:-}" ]] && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
size_of() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }'; }

for factor in 1 1.5 2; do
  QT_SCALE_FACTOR=$factor "$brennvik" 2>/dev/null &
  pid=$!
  x_session_pids+=($pid)
  main=$(window_of "$pid") || fail "$factor: no window"
  activate "$main"
  read -r width height <<<"$(size_of "$main")"
  [[ "$width $height" == "$(scaled 183 "$factor") $(scaled 103 "$factor")" ]] ||
    fail "$factor: client area ${width}x$height"
  import -window "$main" "$work/window.png"
  for control in "${captions[@]}"; do
    read -r left top w h <<<"$control"
    inset=0
    (( h > 20 )) && inset=$(scaled 4 "$factor")  # the button's frame
    ink_inside "$work/window.png" "$(awk -v v="$w" -v f="$factor" 'BEGIN { printf "%d", v * f }')" \
      "$(awk -v v="$h" -v f="$factor" 'BEGIN { printf "%d", v * f }')" "$(scaled "$left" "$factor")" \
      "$(scaled "$top" "$factor")" "$inset" || fail "$factor: the caption at $left,$top is cut"
  done

  # The focus starts on the button: Enter shows a message (0 is outside).
  xdotool key Return
  message=$(window_of "$pid" "$main") || fail "$factor: no message window"
  sleep 0.5
  read -r message_width message_height <<<"$(size_of "$message")"
  import -window "$message" "$work/message.png"
  ink_inside "$work/message.png" "$message_width" "$message_height" || fail "$factor: the message is cut"
  [[ $factor == 1 ]] && plain_height=$message_height
  awk -v h="$message_height" -v p="$plain_height" -v f="$factor" 'BEGIN { exit !(h >= 0.95 * f * p) }' ||
    fail "$factor: the message window is $message_height high, $plain_height unscaled"
  if [[ -n ${SCREENSHOTS:-} ]]; then
    cp "$work/window.png" "$SCREENSHOTS/qt-window-$factor.png"
    cp "$work/message.png" "$SCREENSHOTS/qt-message-$factor.png"
  fi
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo "QT_SCALE_FACTOR=$factor: window ${width}x$height, message ${message_width}x$message_height, captions whole"
done
