#!/usr/bin/env bash
# Runs the shell commands of README.md's ```sh blocks, so that a command the
# README tells a reader to type keeps working. Each command runs as written from
# the top of the checkout, in its own shell, with OpenAL Soft's null back end;
# it fails the check when it exits with a status other than 0.
#
# The README names three build trees: build/ (the release tree "./setup.sh run"
# makes), build-test/ (the test tree) and build-rel/ (the timed release tree).
# CI has only the tree it tests, so every such path is read as the tree given
# here: the commands run on the programs and data of that tree.
#
# Not run, each for its reason (a line that starts with one of these prefixes):
#   ./setup.sh ...               CI runs both of them itself (run: the build, test: this check)
#   cmake -S / cmake --build     the tree given is already configured and built
#   python3 bench/script/run.py  builds and times a release tree of its own: minutes
#   fuzz/run.sh                  builds a clang tree of its own: minutes (the replay line runs)
#
#   tools/check-readme-commands.sh <build tree> [README]
set -uo pipefail
cd "$(dirname "$0")/.."
tree="${1:?usage: $0 <build tree> [README]}"
readme="${2:-README.md}"
tree="$(cd "$tree" && pwd)"
export ALSOFT_DRIVERS=null
# The game's runs read and write settings and profiles: never the reader's own.
XDG_CONFIG_HOME="$(mktemp -d)"
export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT

# The commands, one a line: continuation lines joined, blank lines dropped.
mapfile -t commands < <(awk '
  /^```sh[[:space:]]*$/ { inside = 1; next }
  /^```/ { inside = 0; next }
  inside {
    line = line $0
    if (line ~ /\\$/) { sub(/\\$/, "", line); next }
    if (line ~ /[^[:space:]]/) print line
    line = ""
  }' "$readme")

if [ "${#commands[@]}" -eq 0 ]; then
  echo "no sh commands found in $readme"
  exit 1
fi

skip_reason() {
  case "$1" in
    ./setup.sh*) echo "CI runs it itself" ;;
    "cmake -S "* | "cmake --build "*) echo "the tree is already built" ;;
    "python3 bench/script/run.py"*) echo "builds and times a release tree of its own" ;;
    fuzz/run.sh* | *" fuzz/run.sh"*) echo "builds a clang tree of its own" ;;
    *) return 1 ;;
  esac
}

# build/, build-test/ and build-rel/ as the given tree, wherever a path starts.
on_tree() {
  printf '%s\n' "$1" | sed -E "s#(^|[[:space:]\"'=(])(\./)?build(-test|-rel)?/#\1$tree/#g;
                                s#(^|[[:space:]\"'=(])cd (\./)?build(-test|-rel)?([[:space:];&]|$)#\1cd $tree\4#g"
}

# A ctest line runs from a scratch folder that takes in this tree's tests: the
# same tests, but its logs go there, not over those of a CTest run of this tree
# (which is how CI runs this check).
scratch="$(mktemp -d)"
printf 'subdirs("%s")\n' "$tree" >"$scratch/CTestTestfile.cmake"
trap 'rm -rf "$XDG_CONFIG_HOME" "$scratch"' EXIT

failed=0
ran=0
for command in "${commands[@]}"; do
  if reason=$(skip_reason "$command"); then
    echo "SKIP  $command    ($reason)"
    continue
  fi
  run=$(on_tree "$command")
  case "$run" in
    *ctest*) run="${run//cd $tree/cd $scratch}" ;;
  esac
  echo "RUN   $run"
  out=$(mktemp)
  # A failure anywhere in a pipe fails the command; a program that stops
  # because "| head" has read enough (SIGPIPE, status 141) does not.
  bash -o pipefail -c "$run" >"$out" 2>&1
  status=$?
  if [ "$status" -eq 0 ] || [ "$status" -eq 141 ]; then
    ran=$((ran + 1))
  else
    echo "FAIL  (status $status): $command"
    sed 's/^/      /' "$out" | tail -n 40
    failed=$((failed + 1))
  fi
  rm -f "$out"
done

echo "$ran ran, $failed failed"
[ "$failed" -eq 0 ]
