# Sourced by run.sh and test.sh: installs the Debian packages of .ci/packages that are
# missing (one apt-get update, then one install), then configures and builds.
# Usage: tarrock_setup BUILD_DIR [extra cmake arguments...]

tarrock_missing_packages() {
  local list=${1:-$TARROCK_ROOT/.ci/packages} pkg missing=()
  while read -r pkg; do
    pkg=${pkg%%#*}; pkg=${pkg//[[:space:]]/}
    [ -n "$pkg" ] || continue
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done < "$list"
  printf '%s\n' "${missing[@]}"
}

# tarrock_install_packages [LIST [apt-get options...]]: LIST defaults to .ci/packages.
tarrock_install_packages() {
  local list=${1:-$TARROCK_ROOT/.ci/packages}
  [ $# -eq 0 ] || shift
  local missing
  missing=$(tarrock_missing_packages "$list")
  [ -n "$missing" ] || return 0
  echo "Installing missing packages: $(echo $missing)"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "$@" $missing
}

# Parallel jobs of the build and of CTest: TARROCK_JOBS, else every core.
tarrock_jobs() { echo "${TARROCK_JOBS:-$(nproc)}"; }

tarrock_build() {
  local dir=$1; shift
  cmake -S "$TARROCK_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
  cmake --build "$dir" --parallel "$(tarrock_jobs)"
}
