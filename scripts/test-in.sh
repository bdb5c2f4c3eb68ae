#!/usr/bin/env bash
# The README's `make test` as a newcomer runs it on another Debian release:
# a clone of this repository's HEAD (and the shared test corpus beside it,
# where there is one) copied into a pristine minbase root of SUITE, which
# has only git and make; everything else is installed there by the test
# command itself. The root is made once and kept (scripts/debian-root.sh);
# each run starts from a fresh copy of it. Needs root.
#
#   test-in.sh SUITE [TARGET...]     (default target: test)
#   OUT=DIR: the .deb files the targets built are copied there
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
suite=${1:?which Debian release (bookworm, trixie, forky, testing)?}
shift
targets=("${@:-test}")
# shellcheck source=scripts/debian-root.sh
. "$here/scripts/debian-root.sh"
[ "$(id -u)" -eq 0 ] || root_fail "chroot needs root"

root_fresh "$suite"
mkdir -p "$root/work"
git clone --quiet --no-hardlinks --no-checkout "$here" "$root/work/main" &&
    git -C "$root/work/main" checkout --quiet "$(git -C "$here" rev-parse HEAD)" ||
    root_fail "cannot clone $here"
# Tests read the corpus from ../shared, as they do here.
shared=$here/../shared
if [ -d "$shared" ]; then
    mkdir -p "$root/work/shared"
    cp -a "$shared/." "$root/work/shared/"
fi

echo "Debian $suite: $(cat "$root/etc/debian_version"); make ${targets[*]} in a pristine root" >&2
start=$SECONDS
status=0
in_root sh -c 'cd /work/main && make "$@"' make "${targets[@]}" || status=$?
echo "Debian $suite: make ${targets[*]} exited $status after $((SECONDS - start)) s" >&2
if [ -n "${OUT:-}" ] && [ "$status" -eq 0 ]; then
    mkdir -p "$OUT"
    cp "$root"/work/main/build/*.deb "$OUT/" 2>/dev/null || true
fi
exit $status
