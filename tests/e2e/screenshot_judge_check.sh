#!/usr/bin/env bash
# demo/screenshot_drawn.sh, the judge of `make run`'s screenshot, on
# pictures whose answer is known: a drawn window passes; an empty view in a
# drawn frame, a one-colour picture, a blank window and a view with a speck
# on it fail, each with its reason. The pictures are made here with
# ImageMagick, shaped like demo/run.sh's (a 1442 x 925 window whose frame
# has a 20-pixel title bar, the view's place in the comment). Given a real
# screenshot of the demo page, that one must pass too, and the same picture
# with its view emptied must fail.
#
#   tests/e2e/screenshot_judge_check.sh [SCREENSHOT]
#
# Prints one "ok"/"FAIL" line per picture and "screenshot judge: N passed,
# N failed"; exit status 1 when any failed.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
real=${1:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source scripts/check-tally.sh

view=1440x900+1+20
# A frame as openbox draws it: a blue title bar with buttons, thin borders.
frame() {  # frame OUT INTERIOR-DRAW-ARGS...
  local out=$1
  shift
  convert -size 1442x925 xc:'#d8d8d8' \
    -fill '#5b80c5' -draw 'rectangle 0,0 1441,19' \
    -fill '#e8e8f0' -draw 'rectangle 1325,3 1337,15' -draw 'rectangle 1341,3 1353,15' -draw 'rectangle 1425,3 1437,15' \
    -fill '#f5f6fa' -draw 'rectangle 1,20 1440,919' "$@" \
    -set comment "view $view" "$out"
}
# A page: headings, lines of text and boxes in the view.
page=(-fill '#1f2937' -draw 'rectangle 40,60 320,90')
for row in $(seq 0 24); do
  page+=(-fill '#4b5563' -draw "rectangle 40,$((110 + row * 30)) $((300 + (row * 97) % 900)),$((122 + row * 30))")
done
page+=(-fill white -stroke '#d1d5db' -draw 'rectangle 480,220 900,480' -stroke none
  -fill '#3b5bdb' -draw 'rectangle 500,300 600,330')

frame "$work/drawn.png" "${page[@]}"
frame "$work/frame-only.png"
frame "$work/black-view.png" -fill black -draw 'rectangle 1,20 1440,919'
frame "$work/speck.png" -fill '#1f2937' -draw 'rectangle 700,400 703,403'
convert -size 1442x925 xc:white -set comment "view $view" "$work/blank.png"
convert -size 1442x925 xc:'#f5f6fa' "$work/one-colour.png"

# judged NAME PICTURE WANT-STATUS WANT-TEXT [VIEW]
judged() {
  local said status
  said=$(bash demo/screenshot_drawn.sh "$2" ${5:+"$5"})
  status=$?
  check "$1: status $status, \"$said\"" $([ "$status" -eq "$3" ] && grep -qF -- "$4" <<<"$said"; echo $?)
}

judged "a drawn page in its frame" "$work/drawn.png" 0 "drawn: the view (1440 x 900 at 1,20 of the 1442 x 925 picture)"
judged "a drawn frame around an empty view (the frame alone would pass)" "$work/frame-only.png" 1 "is one colour (#F5F6FA)"
judged "a drawn frame around a black view" "$work/black-view.png" 1 "is one colour (#000000)"
judged "an empty view with a speck on it" "$work/speck.png" 1 "is nearly one colour"
judged "a blank white window" "$work/blank.png" 1 "not drawn: the view (1440 x 900 at 1,20"
judged "a one-colour picture without a view: judged whole" "$work/one-colour.png" 1 "the whole picture (1442 x 925; no view given) is one colour"
judged "the view given on the command line wins over the comment" "$work/frame-only.png" 0 "drawn: the view (1442 x 20 at 0,0" 1442x20+0+0
judged "a view outside the picture" "$work/drawn.png" 2 "is not inside the 1442x925 picture" 1440x900+3+30
judged "no picture" "$work/none.png" 2 "cannot be read"

if [ -n "$real" ]; then
  judged "the real screenshot $real" "$real" 0 "drawn: the view"
  real_view=$(identify -format '%c' "$real" 2>/dev/null | sed -n 's/^view //p')
  if [[ "$real_view" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]; then
    w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
    convert "$real" -fill white -draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))" "$work/real-emptied.png"
    judged "the real screenshot with its view emptied (frame and title bar as drawn)" "$work/real-emptied.png" 1 \
      "is one colour (#FFFFFF)"
  else
    check "the real screenshot names its view in its comment (got '$real_view')" 1
  fi
fi

echo "screenshot judge: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
