#!/usr/bin/env bash
# Judges whether a screenshot of the program's window shows a drawn page.
#
#   demo/screenshot_drawn.sh PICTURE [VIEW]
#
# Only the web view's area counts: VIEW, as WIDTHxHEIGHT+X+Y within the
# picture; without it, the one demo/run.sh wrote into the picture's comment
# ("view WIDTHxHEIGHT+X+Y"); without that, the whole picture. The window
# manager's frame and title bar are drawn whatever the page does, so a
# picture judged with them passes with an empty view.
#
# A view of one colour, or so nearly one colour that nothing is drawn on it
# (standard deviation at most 0.02), is not drawn. Prints one line saying
# which and why; exit status 0 drawn, 1 not drawn, 2 the picture or VIEW
# cannot be read.
set -uo pipefail

picture=${1:?usage: demo/screenshot_drawn.sh PICTURE [VIEW]}
view=${2:-}
# The least spread of grey levels a page with anything on it shows; the demo
# page's view shows about 0.09, an empty one 0.
min_deviation=0.02

size=$(identify -format '%wx%h' "$picture" 2>/dev/null | head -n1)
if [ -z "$size" ]; then
  echo "not drawn: $picture cannot be read as a picture"
  exit 2
fi
if [ -z "$view" ]; then
  view=$(identify -format '%c' "$picture" 2>/dev/null | sed -n 's/^view \([0-9]*x[0-9]*+[0-9]*+[0-9]*\)$/\1/p' | head -n1)
fi
whole=0
if [ -z "$view" ]; then
  view="$size+0+0"
  whole=1
fi
if ! [[ "$view" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]; then
  echo "not drawn: the view '$view' is not WIDTHxHEIGHT+X+Y"
  exit 2
fi
width=${BASH_REMATCH[1]} height=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
if [ "$width" -eq 0 ] || [ "$height" -eq 0 ] || [ $((x + width)) -gt "${size%x*}" ] || [ $((y + height)) -gt "${size#*x}" ]; then
  echo "not drawn: the view $view is not inside the $size picture"
  exit 2
fi
if [ "$whole" -eq 1 ]; then
  what="the whole picture ($width x $height; no view given)"
else
  what="the view ($width x $height at $x,$y of the ${size/x/ x } picture)"
fi

read -r colours deviation mean < <(convert "$picture" -crop "$view" +repage \
  -format '%k %[fx:standard_deviation] %[fx:mean]\n' info: 2>/dev/null)
if [ -z "${colours:-}" ]; then
  echo "not drawn: $picture cannot be measured"
  exit 2
fi
if [ "$colours" -eq 1 ]; then
  colour=$(convert "$picture" -crop "$view" +repage -alpha off -format '%[hex:p{0,0}]' info: 2>/dev/null)
  echo "not drawn: $what is one colour (#$colour)"
  exit 1
fi
if awk -v d="$deviation" -v m="$min_deviation" 'BEGIN { exit !(d <= m) }'; then
  echo "not drawn: $what is nearly one colour ($colours colours, deviation $deviation <= $min_deviation)"
  exit 1
fi
echo "drawn: $what shows $colours colours (deviation $deviation, mean $mean)"
