#!/usr/bin/env bash
# End-to-end: vintu installed into a scratch prefix and from its Debian
# package renders like the build tree; a lone copy of the binary warns once
# and shows code plain; completing creates nothing.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs a program on a pseudo-terminal (colour on), printing what it wrote.
on_terminal() { script -qec "$(printf '%q ' "$@")" /dev/null; }

# Installing builds what it installs: a tree where only the programs were
# built (as by scripts/run.sh) lacks the generated manual page.
rm -f "$build/generated/vintu.1"
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
[[ -s "$prefix/share/man/man1/vintu.1" ]] || fail "installing did not make the manual page"

work="$scratch/work"
mkdir -p "$work"
cd "$work"
printf '```rust\nfn main() { let answer = 42; }\n```\n' >desc.md
"$prefix/bin/vintu" add -t Highlighted -a hl --desc=desc.md >/dev/null
"$prefix/bin/vintu" add -t Child hl --open-interval=false >/dev/null

installed=$(on_terminal "$prefix/bin/vintu")
from_build=$(on_terminal "$build/vintu")
[[ "$installed" == "$from_build" ]] || fail "installed vintu renders differently from build/vintu"
[[ "$installed" == *$'\e[01;34mfn\e[m'* ]] || fail "the code block is not highlighted: $installed"

# A copy of the binary alone: one warning, the code shown plain.
mkdir -p "$scratch/lone"
cp "$prefix/bin/vintu" "$scratch/lone/vintu"
lone=$(on_terminal "$scratch/lone/vintu")
warning="Code blocks are shown without highlighting: libvintu_highlight.so is missing"
[[ $(grep -c "$warning" <<<"$lone") == 1 ]] || fail "expected the warning once: $lone"
[[ "$lone" != *$'\e[01;34mfn'* ]] || fail "a lone binary highlighted code"
[[ "$lone" == *"fn main() { let answer = 42; }"* ]] || fail "a lone binary lost the code: $lone"

# The manual page and the completions come from the command table.
for command in add update del cp mv go q dq stats calc check register change; do
  grep -q "^\.SS \"vintu $command " "$prefix/share/man/man1/vintu.1" ||
    fail "the manual page lacks $command"
done

# Completing: aliases and numbers under the cursor; nothing created where vintu never ran.
complete_words() {
  bash -c 'source "$1"; COMP_WORDS=(vintu "$2" "$3"); COMP_CWORD=2; _vintu;
           printf "%s\n" "${COMPREPLY[@]}"' _ "$prefix/share/bash-completion/completions/vintu" "$@"
}
export PATH="$prefix/bin:$PATH"
candidates=$(complete_words go h)
[[ "$candidates" == *hl* ]] || fail "go h did not complete to hl: $candidates"
candidates=$(complete_words go hl/)
[[ "$candidates" == hl/5 ]] || fail "go hl/ did not complete to hl/5: $candidates"
mkdir -p "$scratch/empty"
(cd "$scratch/empty" && complete_words go "" >/dev/null && complete_words update "" >/dev/null)
[[ -z "$(ls -A "$scratch/empty")" ]] || fail "completing created files: $(ls -A "$scratch/empty")"

# The Debian package: unpacked into a scratch root, it runs like the build tree.
cpack --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >/dev/null
deb=$(ls "$scratch"/pkg/vintu_*.deb)
dpkg-deb -f "$deb" Depends | grep -q 'libsource-highlight' || fail "computed dependencies missing"
dpkg -x "$deb" "$scratch/root"
packaged=$(on_terminal "$scratch/root/usr/bin/vintu")
[[ "$packaged" == "$from_build" ]] || fail "the packaged vintu renders differently"
[[ $("$scratch/root/usr/bin/vintu" change) == "Use email or key subcommands." ]] ||
  fail "the packaged vintu does not reach its companion"
echo "install test passed"
