#!/usr/bin/env bash
# Writes full-size random-weight models and times the engine with each.
#   bench/engine/run-engine-bench.sh [BUILD_DIR] [MODEL...]   (default: base,
#   then tiny, small and large-v3-turbo-q5_0 for 5 s of speech only)
# The first model gets the whole benchmark; the others are timed for 5 s of
# speech, the figure the model choice compares models by. Build first
# (cmake --build BUILD --target engine_bench sayvane_whisper_engine) and run
# it on cores nothing else uses. Needs python3-numpy and the whisper-server
# the test build makes from ../shared/engine/whisper.cpp-1.9.3.tar.gz.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
shift || true
models=("$@")
[[ ${#models[@]} -gt 0 ]] || models=(base tiny small large-v3-turbo-q5_0)
tools="$root/../shared/tools"
[[ -d "$tools" ]] || tools="$root/../../shared/tools"
[[ -f "$tools/random-model.py" ]] || { echo "error: no shared/tools/random-model.py beside the repository" >&2; exit 1; }
engine="$build/tests/support/whisper-engine"
for target in "$build/bench/engine/engine_bench" "$engine/bin/whisper-server"; do
  [[ -x "$target" ]] || { echo "error: $target is not built" >&2; exit 1; }
done
work="$build/bench/engine/random-models"
mkdir -p "$work"
first=1
for m in "${models[@]}"; do
  file="$work/ggml-$m-oneword.bin"
  if [[ ! -f "$file" ]]; then
    WHISPER_MODELS_DIR="$engine/models" /usr/bin/python3 "$tools/random-model.py" -o "$work" --decoder one-word "$m"
  fi
  if ((first)); then
    "$build/bench/engine/engine_bench" "$engine/bin/whisper-server" "$file" 5
    first=0
  else
    "$build/bench/engine/engine_bench" "$engine/bin/whisper-server" "$file" 5 --five-seconds
  fi
done
