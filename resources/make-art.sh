#!/bin/sh
# Draws the installer's pictures and its chime into art/. Run by hand when the art changes; the
# outputs are committed, so the build needs neither ImageMagick nor sox.
# Sizes follow the window: the background covers the 620 x 418 content area, the welcome picture
# fits inside the bordered 418 x 331 page area, the step dots sit beside 13-pixel step names.
set -eu
cd "$(dirname "$0")/art"
# Fixed dates and no extra chunks, so a re-run gives the same bytes.
strip="-depth 8 -strip -define png:exclude-chunks=date,time"

# Window background: pale parchment, darker toward the foot, with a faint ridge line and a keep on
# the right under the page area; the step list on the left stays light enough for black text.
convert -size 620x418 gradient:'#f6f3ea-#ddd3bd' \
    -fill '#cfc3a6' -draw "polygon 0,418 0,360 90,330 170,352 260,300 350,338 440,290 530,326 620,296 620,418" \
    -fill '#c2b494' -draw "polygon 0,418 0,392 120,372 230,388 330,364 450,384 560,360 620,372 620,418" \
    -fill '#b9aa88' -draw "rectangle 548,300 566,362 rectangle 544,296 570,302 rectangle 572,318 584,364" \
    -quality 88 $strip background.jpg

# Welcome picture: dusk over the mountains with the title, 416 x 329 (inside the page area's border).
convert -size 416x329 gradient:'#24324f-#d8905a' \
    -fill '#1d2438' -draw "polygon 0,329 0,250 60,214 120,236 190,180 250,222 310,196 370,240 416,218 416,329" \
    -fill '#141a29' -draw "polygon 0,329 0,290 80,270 150,286 240,262 330,284 416,268 416,329" \
    -fill '#141a29' -draw "rectangle 300,150 318,232 rectangle 296,144 322,152 rectangle 324,176 340,232 rectangle 280,196 300,232" \
    -fill '#f1c27d' -draw "rectangle 307,166 311,174 rectangle 330,190 334,198" \
    -font DejaVu-Sans-Bold -pointsize 38 -fill '#fdf6e3' -annotate +28+78 'Tarnhold II' \
    -font DejaVu-Sans -pointsize 20 -fill '#f3dcb8' -annotate +30+108 'Skaldrune' \
    -pointsize 14 -fill '#e8d2b0' -annotate +30+134 'Release 1.8.4' \
    -quality 90 $strip welcome.jpg

# Result pictures, 64 x 64: a green tick and an amber warning sign.
convert -size 64x64 xc:none -fill '#3c9a4a' -stroke '#2a7236' -strokewidth 2 -draw "circle 32,32 32,3" \
    -fill none -stroke white -strokewidth 7 -draw "polyline 17,33 28,44 47,21" $strip success.png
convert -size 64x64 xc:none -fill '#f0b429' -stroke '#b07d10' -strokewidth 2 \
    -draw "polygon 32,4 61,58 3,58" -stroke none -fill '#3a2a05' \
    -draw "rectangle 29,20 35,42" -draw "circle 32,50 32,46.5" $strip warning.png

# The game's icon, 80 x 80 (the about window, and every window's title-bar icon): a shield bearing
# a tower. The about window's column under its menu bar has room for about 95 pixels of picture
# above its two lines, inside a 284 x 186 window with the window manager's frame.
convert -size 80x80 xc:none -fill '#2f4a7a' -stroke '#1b2c4d' -strokewidth 2 \
    -draw "path 'M 40,4 L 73,14 L 70,44 Q 65,65 40,76 Q 15,65 10,44 L 7,14 Z'" \
    -stroke none -fill '#e9dcc0' \
    -draw "rectangle 31,28 49,62 rectangle 28,22 52,26 rectangle 28,17 32,22 rectangle 38,17 42,22 rectangle 48,17 52,22" \
    -fill '#2f4a7a' -draw "rectangle 37,49 43,62 rectangle 38,34 42,40" $strip icon.png

# Folder chooser icon, 32 x 32.
convert -size 32x32 xc:none -fill '#6f9fd8' -stroke '#3f6ea8' -strokewidth 1 \
    -draw "path 'M 2.5,8.5 L 12.5,8.5 L 15.5,5.5 L 29.5,5.5 L 29.5,27.5 L 2.5,27.5 Z'" \
    -fill '#9cc2ec' -draw "rectangle 2.5,11.5 29.5,27.5" $strip foldericon.png

# Step dots, 10 x 10: current, visited, unreached.
convert -size 10x10 xc:none -fill '#2f7de1' -stroke '#1f5fb3' -draw "circle 4.5,4.5 4.5,0.5" $strip bluedot.png
convert -size 10x10 xc:none -fill '#8a8a8a' -stroke '#6e6e6e' -draw "circle 4.5,4.5 4.5,0.5" $strip graydot.png
convert -size 10x10 xc:none -fill '#e2e2e2' -stroke '#b4b4b4' -draw "circle 4.5,4.5 4.5,0.5" $strip graydotdisabled.png

# Success chime: two bell-like tones, about 0.9 s, 16-bit mono AIFF.
sox -R -n -r 22050 -b 16 -c 1 --comment "" success.aif \
    synth 0.9 sine 880 sine 1318.5 remix 1,2 fade l 0.005 0.9 0.7 gain -4
