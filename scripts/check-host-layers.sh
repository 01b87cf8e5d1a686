#!/usr/bin/env bash
# Fails when system code (everything outside platform/, tests/, tools/, bench/ and fuzz/) reaches a
# host layer's test controls or a declaration of the layer that the real SDK lacks: by include (the
# mayasim/, usdsim/, arnoldsim/, mtoasim/ and mayausdsim/ headers, anything under platform/) or by name (the controls'
# namespaces, the layers' private namespaces and macros, the usdShade library's internal helpers
# and the test plug-ins' types). System code reaches the hosts through the
# real API headers only, so that it builds unchanged against the real SDKs.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
    '*.h' '*.hpp' '*.c' '*.cc' '*.cpp' '*.cxx' '*.inl' '*.h.in' | grep -vE '^(platform|tests|tools|bench|fuzz|build)/')
else
  mapfile -t files < <(find . -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' \
    -o -name '*.cpp' -o -name '*.cxx' -o -name '*.inl' -o -name '*.h.in' \) | sed 's|^\./||' \
    | grep -vE '^(platform|tests|tools|bench|fuzz|build)/')
fi
[ ${#files[@]} -eq 0 ] && exit 0

status=0
report() {
  local what=$1 hits=$2
  if [ -n "$hits" ]; then
    echo "System code $what:" >&2
    echo "$hits" >&2
    status=1
  fi
}

includes=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]((mayasim|usdsim|arnoldsim|mtoasim|mayausdsim)/|([^">]*/)?platform/)' \
  "${files[@]}" 2>/dev/null || true)
report "includes a host layer's test-control or private headers" "$includes"

# Comments are left out of the name check: a comment may well mention what code must not use.
names=$(grep -HnE '\b(mayasim|usdsim|arnoldsim|mtoasim|mayausdsim|MayaInternal|MayaUsdInternal|arnoldhost)::|\b(Abc|AbcGeom|AbcCoreAbstract)::internal::|\bALEMBIC_MAVO_' \
  "${files[@]}" 2>/dev/null | grep -vE '^[^:]+:[0-9]+:[[:space:]]*(//|\*|/\*)' || true)
report "names a host layer's test controls or private declarations" "$names"

exit $status
