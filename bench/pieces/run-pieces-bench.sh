#!/usr/bin/env bash
# Speaks sentences with espeak-ng (16 kHz through sox), writes a full-size
# random-weight base model ("one word" decoder) and times dictations of 5, 15,
# 30 and 60 s with and without pieces on the real whisper-server.
#   bench/pieces/run-pieces-bench.sh [BUILD_DIR] [RUNS] [SECONDS...]
#   (default: build, 5, and 5 15 30 60)
# Needs espeak-ng, sox and python3-numpy (scripts/setup.sh installs them).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
shift 2 || shift $# || true
tools="$root/../shared/tools"
[[ -d "$tools" ]] || tools="$root/../../shared/tools"
[[ -f "$tools/random-model.py" ]] || { echo "error: no shared/tools/random-model.py beside the repository" >&2; exit 1; }
engine="$build/tests/support/whisper-engine"
cmake --build "$build" -j8 --target pieces_bench sayvane_whisper_engine >/dev/null
models="$build/bench/random-models"
model="$models/ggml-base-oneword.bin"
if [[ ! -f "$model" ]]; then
  mkdir -p "$models"
  WHISPER_MODELS_DIR="$engine/models" /usr/bin/python3 "$tools/random-model.py" -o "$models" --decoder one-word base
fi
speech="$build/bench/pieces/speech"
mkdir -p "$speech"
i=0
while IFS= read -r sentence; do
  [[ -n "$sentence" ]] || continue
  out=$(printf '%s/%02d.wav' "$speech" "$i")
  if [[ ! -f "$out" ]]; then
    espeak-ng -v en -s 160 -w "$out.raw.wav" "$sentence"
    sox "$out.raw.wav" -r 16000 -c 1 -b 16 "$out"
    rm -f "$out.raw.wav"
  fi
  i=$((i + 1))
done <<'SENTENCES'
Please send the quarterly report to the whole team before Friday.
The meeting moved to the small room on the third floor.
I think we should test the new build on the older laptops first.
Remind me to call the dentist tomorrow morning at nine.
The train was late again, so I missed the first talk.
Could you check whether the invoice went out last week?
We need two more chairs and a longer cable for the projector.
The garden looks much better since we planted the roses.
Let us keep the first draft short and add the details later.
My sister arrives on Sunday and stays for about a week.
The recipe needs fresh basil, garlic and a little lemon.
Turn left after the bridge and park behind the library.
SENTENCES
"$build/bench/pieces/pieces_bench" "$engine/bin/whisper-server" "$model" "$speech" "$runs" "$@"
