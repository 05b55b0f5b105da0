#!/usr/bin/env bash
# Installs the Debian packages a task needs, when any is missing. Usage:
#   setup.sh run        building and running vintu (its highlighting module included)
#   setup.sh companion  the above, plus vintu-account (the account commands, the autoscheduler)
#   setup.sh test       everything the test suite builds and starts
# Says what it installs and why; uses sudo only when packages are missing and
# it is not run as root. Idempotent and non-interactive: when everything is
# there it only asks dpkg.
set -euo pipefail

need=${1:-test}

# Each group: the reason, then its packages.
run_reason="building and running vintu"
run=(cmake ninja-build g++ pkg-config
     libsqlite3-dev libcli11-dev libspdlog-dev libfmt-dev libtomlplusplus-dev uuid-dev libre2-dev
     nlohmann-json3-dev rapidjson-dev libcmark-gfm-dev libcmark-gfm-extensions-dev libutf8proc-dev liburiparser-dev libboost-dev
     libsource-highlight-dev libboost-regex-dev)
companion_reason="vintu-account: HTTPS, SSH keys and the calendar for the account commands"
companion=(libcurl4-openssl-dev libssl-dev libbotan-2-dev)
test_reason="the test suite: GoogleTest, the account server and its PostgreSQL, keys and certificates, fuzzing, packaging"
test=(googletest libgtest-dev libcpp-httplib-dev libpq-dev libical-dev postgresql openssl
      openssh-client dpkg-dev libclang-rt-16-dev)

groups=(run)
case "$need" in
  run) ;;
  companion) groups+=(companion) ;;
  test) groups+=(companion test) ;;
  *) echo "setup: unknown task '$need' (run, companion or test)" >&2; exit 2 ;;
esac

missing=()
for group in "${groups[@]}"; do
  declare -n packages="$group"
  reason_var="${group}_reason"
  group_missing=()
  for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "installed" ]] || group_missing+=("$p")
  done
  if [[ ${#group_missing[@]} -gt 0 ]]; then
    echo "setup: for ${!reason_var}: ${group_missing[*]}" >&2
    missing+=("${group_missing[@]}")
  fi
  unset -n packages
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "setup: run as root, or install sudo" >&2; exit 1; }
  echo "setup: installing needs root: asking sudo" >&2
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq >&2
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
