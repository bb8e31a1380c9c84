#!/usr/bin/env bash
# Installs what is needed, builds the project and shows it working on sample
# data: builds the sample game directory, then starts the game on it (a window
# where a display exists; else a short headless demo that saves screenshots),
# draws the sample lake headless from three views into BMP files,
# and shows the volume tool packing, listing and extracting a small volume.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_TESTS=OFF
cmake --build build -j "$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "== building the sample game directory"
./build/bin/mkdata "$work/game"
echo "== what it holds"
ls -l "$work/game"
./build/bin/gsv list "$work/game/System.gsv"
./build/bin/pvol list "$work/game/Shapes.vol"

export KOVRA3D_CONFIG="$work/config"
# Print Screen saves numbered screenshots into the game directory.
sed -i 's/^\[Kovra3D\]\r$/[Kovra3D]\r\nScreenShots=1\r/' "$work/game/Kovra3D.ini"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${KOVRA3D_HEADLESS:-}" ]; then
  echo "== starting the game in a window (Print Screen saves a screenshot; close the window to quit)"
  ./build/bin/kovra3d "$work/game" || echo "the game ended with code $?"
else
  echo "== no display: a headless demo (the front end to the water: splash, title, main menu, Single Player,"
  echo "   Go Fishing, Choose a Lake, Fish, the day's conditions, Start (the lake's photo map), Done (the"
  echo "   navigation screen), Fishing (the water); a cast, the reel held until a bass is landed, Keep, the live"
  echo "   well from the Information menu and its Close; Go To, Main Menu, No to saving the trip; a second trip"
  echo "   on the same path, with the Cast button dragged to cast to the right, where another bass is landed"
  echo "   and kept and the live well shows it; then the File menu, a screenshot, quit)"
  shots=$(mktemp -d /tmp/kovra3d-shots.XXXXXX)
  cat > "$work/demo.txt" <<EOF
1000 shot $shots/01-splash.bmp
8000 shot $shots/02-title.bmp
15000 shot $shots/03-main-menu.bmp
15200 click 320 126
16500 shot $shots/04-single-player.bmp
16600 click 320 136
18000 shot $shots/05-go-fishing.bmp
18100 click 320 227
20000 shot $shots/06-lake-select.bmp
20100 click 100 446
26000 shot $shots/07-lake-conditions.bmp
26100 click 540 446
27500 shot $shots/08-lake-photo-map.bmp
27600 click 570 454
29000 shot $shots/09-navigation.bmp
29100 click 62 460
31000 shot $shots/10-fishing.bmp
31100 click 318 438
32500 shot $shots/11-cast.bmp
33000 down 320 300
39000 shot $shots/12-fish-on.bmp
43500 up 320 300
44500 shot $shots/13-fish-caught.bmp
45000 click 249 312
47000 key ALT
47200 key I
47400 key I
48700 shot $shots/14-live-well.bmp
49000 click 400 346
50000 key ALT
50200 key G
50400 key M
51000 shot $shots/15-save-question.bmp
51200 key N
52500 shot $shots/16-main-menu-again.bmp
61000 click 320 126
62400 click 320 136
63900 click 320 227
65900 click 100 446
71800 shot $shots/17-lake-conditions-again.bmp
71900 click 540 446
73400 click 570 454
74900 click 62 460
76800 shot $shots/18-fishing-again.bmp
76900 down 320 439
77100 move 320 452
77300 move 340 476
77500 move 340 477
77700 move 340 420
77750 up 340 420
79800 down 320 300
95000 shot $shots/19-fish-on-again.bmp
108000 up 320 300
109000 shot $shots/20-fish-caught-again.bmp
109500 click 249 312
111500 key ALT
111700 key I
111900 key I
113200 shot $shots/21-live-well-again.bmp
113700 click 400 346
114500 key ALT
114700 key F
115200 shot $shots/22-file-menu.bmp
115500 key ESCAPE
115600 key ESCAPE
116000 key PRINTSCREEN
116500 quit
116700 key N
116900 key Y
EOF
  ./build/bin/kovra3d --headless --script "$work/demo.txt" "$work/game"
  cp "$work"/game/sshot*.bmp "$shots"/
  echo "the game exited 0; its screenshots are in $shots:"
  ls -l "$shots"
fi

# The sample lake on screen: entered from the sample game directory and drawn
# headless through the software device from three views.
lakeshots=$(mktemp -d /tmp/kovra3d-lake.XXXXXX)
echo "== the sample lake, drawn headless from three views"
./build/bin/lakeshot "$work/game" "$lakeshots"
echo "the lake's pictures are in $lakeshots"

mkdir -p "$work/in"
cp README.md "$work/in/readme.txt"
head -c 20000 /dev/urandom > "$work/in/noise.dat"
printf 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAABBBBBBBBBBBBBBBBBBBBBBBBB' > "$work/in/runs.raw"

echo "== packing three files into sample.vol (text as LZH, runs as RLE, noise stored plain)"
./build/bin/pvol pack "$work/sample.vol" lzh:"$work/in/readme.txt" rle:"$work/in/runs.raw" plain:"$work/in/noise.dat"
echo "== listing sample.vol"
./build/bin/pvol list "$work/sample.vol"
echo "== extracting readme.txt and comparing it with the original"
./build/bin/pvol extract "$work/sample.vol" readme.txt "$work/readme.out"
cmp "$work/in/readme.txt" "$work/readme.out" && echo "identical"
