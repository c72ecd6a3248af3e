#!/usr/bin/env bash
# Makes data/fonts/builtin-sans.ttf, the font the 2D renderer falls back on
# when the application has registered none of its own: DejaVu Sans cut down to
# Latin, Greek and the punctuation, arrows and shapes the views draw with it.
# Run by hand when the set of characters changes; the result is committed.
# Needs fonts-dejavu-core and python3-fonttools (development time only; the
# Debian interpreter is named because fontTools is installed for it).
set -euo pipefail
cd "$(dirname "$0")/.."

source_font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
out=data/fonts/builtin-sans.ttf

# Basic Latin, Latin-1, Latin Extended-A, Greek, general punctuation,
# currency, letterlike symbols (™), arrows, a few operators, geometric shapes
# (▲ ▼ ▶ ◀ ●), check marks and the replacement character.
unicodes="U+0020-007E,U+00A0-017F,U+0370-03FF,U+2000-206F,U+20A0-20CF,U+2100-214F,\
U+2190-21FF,U+2212,U+2215,U+221E,U+2248,U+2260,U+2264,U+2265,U+25A0-25FF,\
U+2713,U+2717,U+FFFD"

/usr/bin/python3 -m fontTools.subset "$source_font" \
  --unicodes="$unicodes" \
  --layout-features='kern' \
  --no-hinting \
  --desubroutinize \
  --name-IDs='*' \
  --output-file="$out"

echo "wrote $out ($(stat -c %s "$out") bytes)"
