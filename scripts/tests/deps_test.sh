#!/usr/bin/env bash
# Runs scripts/deps.sh against stand-ins for dpkg-query and apt-get on
# machines with either JACK or none, and checks what it would install: the
# JACK family already there, Debian's default otherwise, and never a removal.
set -euo pipefail
script="$(cd "$(dirname "$0")/.." && pwd)/deps.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat > "$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
pkg=${!#}
grep -qx "$pkg" "$INSTALLED" && printf 'install ok installed'
exit 0
STUB
cat > "$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
[[ " $* " == *" install "* ]] && echo "$*" > "$APT_LOG"
exit 0
STUB
printf '#!/bin/sh\necho 0\n' > "$work/bin/id"
chmod +x "$work/bin/"*

failures=0
# check <what> <installed packages> <packages that must be asked for> <packages that must not>
check() {
  local what=$1 present=$2 wanted=$3 unwanted=$4 asked
  printf '%s\n' $present > "$work/installed"
  : > "$work/apt"
  PATH="$work/bin:$PATH" INSTALLED="$work/installed" APT_LOG="$work/apt" bash "$script" build > /dev/null
  asked=" $(cat "$work/apt") "
  for pkg in $wanted --no-remove; do
    [[ "$asked" == *" $pkg "* ]] || { echo "$what: $pkg not asked for: $asked"; failures=$((failures + 1)); }
  done
  for pkg in $unwanted; do
    [[ "$asked" != *" $pkg "* ]] || { echo "$what: $pkg asked for: $asked"; failures=$((failures + 1)); }
  done
}

check "a fresh machine" "" "jackd2 libjack-jackd2-dev librtaudio-dev" "jackd1 libjack-dev"
check "a machine with jackd2" "jackd2 libjack-jackd2-0" "libjack-jackd2-dev librtaudio-dev" "jackd1 libjack-dev jackd2"
check "a machine with jackd1" "jackd1 libjack0" "libjack-dev librtaudio-dev" "jackd2 libjack-jackd2-dev jackd1"

[[ $failures -eq 0 ]] && echo "deps.sh keeps the machine's JACK"
exit $((failures > 0))
