#!/usr/bin/env bash
# Builds (installing what is missing) and starts a program:
#   ./run.sh              Tarrock, the archive viewer
#   ./run.sh mirelund     Mirelund, the batch front-end
#   ./run.sh cli ARGS...  tarrock-cli with ARGS
#   ./run.sh corvane ARGS...  the decompiler's command line
set -euo pipefail
TARROCK_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$TARROCK_ROOT/cmake/setup.sh"
tarrock_install_packages
tarrock_build "$TARROCK_ROOT/build" >&2
bin="$TARROCK_ROOT/build/bin"
case "${1:-}" in
  mirelund) shift; exec "$bin/mirelund" "$@" ;;
  cli) shift; exec "$bin/tarrock-cli" "$@" ;;
  corvane) shift; exec "$bin/corvane" "$@" ;;
  *) exec "$bin/tarrock" "$@" ;;
esac
