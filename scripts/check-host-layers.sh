#!/usr/bin/env bash
# Fails when system code includes a host layer's test-control headers (mayasim/..., usdsim/...):
# those are for tests only, and system code reaches the host through the real API headers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dirs=()
for d in src helpers braids arnold; do
  [ -d "$root/$d" ] && dirs+=("$root/$d")
done
[ ${#dirs[@]} -eq 0 ] && exit 0
if hits=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](mayasim|usdsim)/' "${dirs[@]}" \
    --include='*.h' --include='*.hpp' --include='*.c' --include='*.cc' --include='*.cpp' --include='*.cxx'); then
  echo "System code includes the host layer's test-control headers:" >&2
  echo "$hits" >&2
  exit 1
fi
exit 0
