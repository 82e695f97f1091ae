# Shared by the install and the package tests: sourced, with build,
# version, id and sizes set.

tree=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The files the program installs, relative to the prefix.
installed_files() {
  echo bin/arccos-bench
  echo share/man/man1/arccos-bench.1.gz
  echo "share/applications/$id.desktop"
  echo "share/metainfo/$id.metainfo.xml"
  echo "share/icons/hicolor/scalable/apps/$id.svg"
  for size in $sizes; do
    echo "share/icons/hicolor/${size}x${size}/apps/$id.png"
  done
  echo share/doc/arccos-bench/copyright
  echo share/doc/arccos-bench/README.md
  echo share/doc/arccos-bench/docs/architecture.md
  echo share/doc/arccos-bench/examples/HalfAngle.s
  local picture
  while read -r picture; do
    echo "share/doc/arccos-bench/$picture"
  done < <(sed -n 's/^!\[.*\](\(docs\/[^)]*\))$/\1/p' "$tree/README.md")
}

# Each PNG icon is a picture of the size its folder names.
check_icons() {
  local prefix=$1 size
  for size in $sizes; do
    file -b "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" | grep -q "^PNG image data, $size x $size," ||
      fail "the ${size}x${size} icon is no PNG of that size"
  done
}

# The program as cron or `su -` starts it: no display anywhere, and no
# XDG_RUNTIME_DIR.
run_headless() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR "$@"
}

check_version() {
  local program=$1 out
  out=$(cd "$scratch" && run_headless "$program" --version) || fail "$program --version failed"
  [[ $out == "arccos-bench $version" ]] || fail "$program --version printed '$out'"
}

# /V in a folder of its own writes the validation log there, and the log's
# results are those of the program as built (only the header's time and
# machine may differ).
reference_log=
check_validation() {
  local program=$1 work log
  if [[ -z $reference_log ]]; then
    mkdir "$scratch/reference"
    (cd "$scratch/reference" && run_headless "$build/app/arccos-bench" /V 2>/dev/null) ||
      fail "the built program's /V failed"
    reference_log=$(echo "$scratch"/reference/ArcCos_*_Validation_*.txt)
  fi
  work=$(mktemp -d "$scratch/work.XXXXXX")
  (cd "$work" && run_headless "$program" /V 2>"$work.err") || fail "$program /V failed: $(cat "$work.err")"
  [[ ! -s $work.err ]] || fail "$program /V wrote to stderr: $(cat "$work.err")"
  log="$work/$(basename "$reference_log")"
  [[ -f $log ]] || fail "$program /V wrote no $(basename "$reference_log") in its working folder"
  head -n 1 "$log" | grep -q '"arccos-bench" validation version ' || fail "$log has no header"
  cmp -s <(tail -n +3 "$log") <(tail -n +3 "$reference_log") ||
    fail "$program /V logged other results than the built program: $(diff <(tail -n +3 "$log") <(tail -n +3 "$reference_log"))"
}
