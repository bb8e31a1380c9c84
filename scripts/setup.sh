#!/usr/bin/env bash
# Installs every package the project needs to build, test and run (Debian and
# Ubuntu, through apt-get). Packages already present are not asked for again, so
# a set-up machine needs no network. Elsewhere it lists the packages to install
# by hand and stops; KV_SKIP_SETUP=1 skips it once they are installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config mold ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libfreetype-dev fonts-dejavu-core
  libsdl2-dev xvfb xauth xdotool strace
  libegl1 libegl-mesa0 libgl1-mesa-dri libgl1 libglu1-mesa
  python3
  clang libclang-rt-dev
  liblhasa-dev
  libfluidsynth-dev timgm6mb-soundfont
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libsqlite3-dev
)

if [ "${KV_SKIP_SETUP:-0}" = 1 ]; then
  exit 0
fi

stop() {
  echo "setup: $1" >&2
  echo "setup: the packages (Debian names; use your distribution's equivalents):" >&2
  printf '  %s\n' "${packages[@]}" >&2
  echo "setup: install them by hand, then run again with KV_SKIP_SETUP=1." >&2
  exit 1
}

if ! command -v apt-get > /dev/null || ! command -v dpkg-query > /dev/null; then
  stop "no apt-get here (not Debian or Ubuntu?), so nothing can be installed."
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo > /dev/null || stop "not root and no sudo: cannot install ${missing[*]}."
  sudo="sudo"
fi
echo "setup: installing ${missing[*]}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { $sudo apt-get update && DEBIAN_FRONTEND=noninteractive \
       $sudo apt-get install -y --no-install-recommends "${missing[@]}"; } > "$log" 2>&1; then
  tail -n 15 "$log" >&2
  stop "apt-get could not install ${missing[*]} (its last lines are above)."
fi
