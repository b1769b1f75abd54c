#!/usr/bin/env bash
# run-fuzz.sh TARGET SEED_CORPUS WORK_FOLDER: replays the seed corpus, then
# fuzzes for KORVESSA_FUZZ_SECONDS (60 by default). New inputs and any input
# that fails go to WORK_FOLDER, never into the repository.
set -euo pipefail
target="$1" seeds="$2" work="$3"
mkdir -p "$work/corpus"
exec "$target" -max_total_time="${KORVESSA_FUZZ_SECONDS:-60}" -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$seeds"
