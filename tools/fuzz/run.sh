#!/usr/bin/env bash
# Builds the record-reader fuzz target with clang (libFuzzer + ASan + UBSan) and runs it.
#   tools/fuzz/run.sh [runs]        default 1000000 inputs
# The build lives in build-fuzz/ at the repository root; the working corpus in build-fuzz/corpus
# starts from the seeds in tools/fuzz/corpus.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out="$root/build-fuzz"
runs=${1:-1000000}
mkdir -p "$out/corpus"
clang++ -std=c++20 -O2 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" \
  "$here/fuzz_records.cpp" \
  "$root/game/data/catalog/RecordJson.cpp" "$root/game/data/profile/PrefCodec.cpp" \
  "$root/engine/core/Log.cpp" "$root/engine/store/PrefStore.cpp" \
  -o "$out/fuzz_records"
cp -n "$here"/corpus/* "$out/corpus/" 2>/dev/null || true
cd "$out"
./fuzz_records -runs="$runs" -max_len=4096 -timeout=10 -print_final_stats=1 corpus
