#!/usr/bin/env bash
# Installs the Debian packages vintu builds against, when any is missing.
# Idempotent and non-interactive; does nothing but a dpkg query when all are present.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config googletest libgtest-dev
  libsqlite3-dev libcli11-dev libspdlog-dev libfmt-dev libtomlplusplus-dev
  uuid-dev libre2-dev
  libcmark-gfm-dev libcmark-gfm-extensions-dev libsource-highlight-dev libboost-regex-dev
  libutf8proc-dev liburiparser-dev
  nlohmann-json3-dev libcurl4-openssl-dev libssl-dev libbotan-2-dev libcpp-httplib-dev
  libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "setup: installing ${missing[*]}" >&2
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq >&2
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
