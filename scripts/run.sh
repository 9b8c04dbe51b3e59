#!/usr/bin/env bash
# The main job: sets everything up, builds the host and the plug-in, then
# imposes a document through pdfhost: the PDF given on the command line, or a
# sample document that the plug-in creates itself (its Create sample
# command), into a saddle-stitched booklet and a 2 x 2 n-up. The wizards are
# answered by a script; the results go to an output folder.
# `--help` prints the usage.
set -euo pipefail
usage() {
  cat <<'TEXT'
Usage: bash scripts/run.sh [PDF] [--output FOLDER] [--window]

Builds pdfhost and the plug-in, then imposes PDF (default: a 10-page sample
document that the plug-in creates) into a saddle-stitched booklet and a 2 x 2
n-up, answering the wizards from a script.

  PDF              the document to impose
  --output FOLDER  where the results go (default: ./output)
  --window         run the windowed host when a display is present
                   (otherwise the headless one)
  -h, --help       print this text
TEXT
}
root="$(cd "$(dirname "$0")/.." && pwd)"
input=""
output="output"
window=0
while [ $# -gt 0 ]; do
  case "$1" in
    --output) output="${2:?--output needs a folder}"; shift 2 ;;
    --output=*) output="${1#--output=}"; shift ;;
    --window) window=1; shift ;;
    -h|--help) usage; exit 0 ;;
    -*) echo "run: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) input="$1"; shift ;;
  esac
done
if [ -n "$input" ]; then
  [ -f "$input" ] || { echo "run: no such file: $input" >&2; exit 2; }
  input="$(cd "$(dirname "$input")" && pwd)/$(basename "$input")"
fi
mkdir -p "$output"
output="$(cd "$output" && pwd)"

cd "$root"
bash scripts/setup.sh
build=${ZV_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${ZV_JOBS:-$(nproc)}" --target pdfhost VelmarFolidorPlus5 zv_messages zv_crop_previews

# The run keeps its settings apart from the user's, so it always starts from
# the commands' defaults and the script's answers mean the same each time.
work="$output/.run"
rm -rf "$work"
mkdir -p "$work"
script="$work/script.txt"
q() { printf '"%s"' "$(printf '%s' "$1" | sed 's/\\/\\\\/g; s/"/\\"/g')"; }
{
  if [ -n "$input" ]; then
    echo "open $(q "$input")"
  else
    echo "answer OK Count=10"
    echo "menu VELM:FolidorPlus5:CreateSample"
    echo "wait"
    echo "saveas $(q "$output/sample.pdf")"
  fi
  # Booklet: one saddle-stitched booklet on sheets that hold two pages.
  echo "answer Next"
  echo "answer Next Sizing=Sufficient"
  echo "answer Next Paginate=Single"
  echo "answer Next"
  echo "answer Finish"
  echo "menu VELM:FolidorPlus5:Booklet"
  echo "wait"
  echo "saveas $(q "$output/booklet.pdf")"
  echo "close"
  # N-up: pages scaled to fit 2 across and 2 down on US Letter sheets.
  echo "answer Next NewDoc=1 UseScale=1"
  echo "answer Next UseMgn=0"
  echo "answer Finish Page=$(q "US Letter") DoScaling=ToFit"
  echo "menu VELM:FolidorPlus5:nUpPages"
  echo "wait"
  echo "saveas $(q "$output/nup-2x2.pdf")"
} > "$script"

face=(--headless)
if [ "$window" = 1 ]; then
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then face=(); else echo "run: no display; running headless"; fi
fi
[ ${#face[@]} -gt 0 ] && export QT_QPA_PLATFORM=offscreen
rm -f "$output/booklet.pdf" "$output/nup-2x2.pdf"
status=0
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  "$build/bin/pdfhost" "${face[@]}" --plugins "$build/bin/plug_ins" --script "$script" || status=$?
if [ "$status" -ne 0 ] || [ ! -s "$output/booklet.pdf" ] || [ ! -s "$output/nup-2x2.pdf" ]; then
  echo "run: the imposition did not complete (pdfhost exit status $status); see the messages above" >&2
  exit 1
fi
echo
echo "Imposed documents:"
[ -z "$input" ] && echo "  sample (the input):  $output/sample.pdf"
echo "  booklet:             $output/booklet.pdf"
echo "  2 x 2 n-up:          $output/nup-2x2.pdf"
