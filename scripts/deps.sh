#!/usr/bin/env bash
# Installs with apt-get the Debian packages that a step of the build needs and
# that are missing; it never removes a package. Usage:
# scripts/deps.sh [build|fuzz|bench|screenshots]...
set -euo pipefail

# build holds the GStreamer plug-ins (base, good) of Qt's media player: without
# them it crashes as it starts, and the viewer's Play with it.
declare -A groups=(
  [build]="cmake ninja-build g++ make ccache libgtest-dev libfann-dev libpugixml-dev python3-numpy python3-scipy python3-sklearn sox qt6-base-dev qt6-svg-dev qt6-serialport-dev qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good libfuzzylite-dev libfftw3-dev espeak-ng librtaudio-dev liblo-tools"
  [fuzz]="clang-16 libclang-rt-16-dev"
  [bench]="libbenchmark-dev python3-sklearn python3-threadpoolctl libopenblas0-pthread"
  [screenshots]="xvfb xauth"
)

installed() {
  [[ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" == "install ok installed" ]]
}

# RtAudio's development files need those of a JACK, and the capture tests a
# JACK server: the ones of the JACK the machine already has (the two conflict,
# so asking for the other would swap the user's server), else Debian's
# default, jackd2.
jack_packages() {
  if installed libjack0 || installed jackd1; then
    echo "jackd1 libjack-dev"
  else
    echo "jackd2 libjack-jackd2-dev"
  fi
}

wanted=()
for group in "${@:-build}"; do
  [[ -n "${groups[$group]+set}" ]] || { echo "deps.sh: unknown group '$group'" >&2; exit 2; }
  wanted+=(${groups[$group]})
  [[ "$group" == build ]] && wanted+=($(jack_packages))
done

missing=()
for pkg in "${wanted[@]}"; do
  installed "$pkg" || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
# --no-remove: apt-get stops rather than remove anything to make room.
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends --no-remove "${missing[@]}"
