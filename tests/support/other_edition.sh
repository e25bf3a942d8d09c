# The build of the edition that a build folder is not configured for, which
# the install and package tests install and package beside the configured
# one. Source it, then:
#   buildOtherEdition BUILD SOURCE LOG
# sets other (the edition) and other_build (its folder) and fails, with the
# configure and build's output in LOG, when it cannot be built.
# The folder lives inside BUILD, so a later run rebuilds only what changed,
# and tests running at once build it once: the first takes a lock, the
# others wait for it and find the build done. It names a maintainer of its
# own, so the package test sees the maintainer variables at work.
other_maintainer_name="Jo Packer"
other_maintainer_email=jo.packer@example.net

buildOtherEdition() {
  local build=$1 source=$2 log=$3
  if grep -q '^HARVEL_EDITION:[A-Z]*=AutoQuoted$' "$build/CMakeCache.txt"; then
    other=FlagQuoted
  else
    other=AutoQuoted
  fi
  other_build="$build/other-edition/$other"
  mkdir -p "$build/other-edition"
  flock "$build/other-edition/lock" sh -c '
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DHARVEL_TESTS=OFF -DHARVEL_SANITIZE=OFF \
      -DHARVEL_EDITION="$3" -DHARVEL_MAINTAINER_NAME="$4" -DHARVEL_MAINTAINER_EMAIL="$5" &&
    cmake --build "$2" -j 4 --target install_contents' \
    sh "$source" "$other_build" "$other" "$other_maintainer_name" "$other_maintainer_email" \
    >"$log" 2>&1
}
