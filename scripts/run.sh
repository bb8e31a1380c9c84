#!/usr/bin/env bash
# Installs what is needed, builds the project and shows it working on sample
# data. Until the game itself runs, this builds the sample game directory and
# lists it, then packs a small engine volume with the volume tool, lists it and
# extracts an item again.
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
