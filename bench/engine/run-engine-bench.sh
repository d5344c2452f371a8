#!/usr/bin/env bash
# Writes full-size random-weight models and times the engine with each.
#   bench/engine/run-engine-bench.sh [BUILD_DIR] [MODEL...]   (default: tiny base)
# Needs python3-numpy (apt-get install python3-numpy) and the whisper-server the
# test build makes from ../shared/engine/whisper.cpp-1.9.3.tar.gz.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
shift || true
models=("$@")
[[ ${#models[@]} -gt 0 ]] || models=(tiny base)
tools="$root/../shared/tools"
[[ -d "$tools" ]] || tools="$root/../../shared/tools"
[[ -f "$tools/random-model.py" ]] || { echo "error: no shared/tools/random-model.py beside the repository" >&2; exit 1; }
engine="$build/tests/support/whisper-engine"
cmake --build "$build" -j8 --target engine_bench sayvane_whisper_engine >/dev/null
work="$build/bench/engine/random-models"
mkdir -p "$work"
for m in "${models[@]}"; do
  file="$work/ggml-$m-oneword.bin"
  if [[ ! -f "$file" ]]; then
    WHISPER_MODELS_DIR="$engine/models" /usr/bin/python3 "$tools/random-model.py" -o "$work" --decoder one-word "$m"
  fi
  "$build/bench/engine/engine_bench" "$engine/bin/whisper-server" "$file" 5
done
