#!/usr/bin/env bash
# Installs with apt-get the Debian packages that a step of the build needs and
# that are missing. Usage: scripts/deps.sh [build|fuzz|bench|screenshots]...
set -euo pipefail

declare -A groups=(
  [build]="cmake ninja-build g++ make ccache libgtest-dev libfann-dev libpugixml-dev python3-numpy python3-scipy python3-sklearn sox qt6-base-dev qt6-svg-dev qt6-serialport-dev qt6-multimedia-dev libfuzzylite-dev libfftw3-dev espeak-ng librtaudio-dev jackd1 liblo-tools"
  [fuzz]="clang-16 libclang-rt-16-dev"
  [bench]="libbenchmark-dev python3-sklearn python3-threadpoolctl libopenblas0-pthread"
  [screenshots]="xvfb xauth"
)

wanted=()
for group in "${@:-build}"; do
  [[ -n "${groups[$group]+set}" ]] || { echo "deps.sh: unknown group '$group'" >&2; exit 2; }
  wanted+=(${groups[$group]})
done

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
