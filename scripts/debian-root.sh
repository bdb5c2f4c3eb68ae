# Pristine Debian roots for trying the project on a release other than the
# machine's own. Sourced, not run: `root_fresh SUITE` sets $root to a new
# copy of a minbase root of SUITE (made once with mmdebstrap, kept under
# $ROOTS), with /proc, /sys, /dev and friends bound in; `in_root CMD...` runs
# a command there with a clean environment; the copy goes when the shell
# that sourced this exits. Needs root.
#
#   ROOTS   where the made roots are kept (default /var/tmp/picture-puzzle-roots)
#   MIRROR  Debian's archive (default: the machine's own apt source)

ROOTS=${ROOTS:-/var/tmp/picture-puzzle-roots}

root_fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The first archive the machine's apt reads, so a root is made from what the
# machine may reach.
root_mirror() {
    if [ -n "${MIRROR:-}" ]; then
        echo "$MIRROR"
        return
    fi
    local uri
    uri=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | grep -v security | head -n 1)
    [ -n "$uri" ] || uri=$(awk '$1 == "deb" && $2 !~ /security/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
    echo "${uri:-http://deb.debian.org/debian}"
}

# Makes $ROOTS/SUITE once: minbase, with only git and make beside it, as a
# newcomer's machine has them.
root_base() {
    local suite=$1 base=$ROOTS/$1
    [ -x "$base/bin/sh" ] && [ -f "$base/.complete" ] && return 0
    [ "$(id -u)" -eq 0 ] || root_fail "making a Debian root needs root"
    command -v mmdebstrap >/dev/null || root_fail "mmdebstrap is not installed (scripts/setup.sh mmdebstrap)"
    rm -rf "$base"
    mkdir -p "$ROOTS"
    echo "Making a minbase Debian $suite root in $base (once; about a minute)" >&2
    # The archive reached here may be a dated copy, whose Release files of
    # testing have expired; the setting stays in the root for its apt.
    mmdebstrap --variant=minbase --include=git,make,ca-certificates \
        --aptopt='Acquire::Check-Valid-Until "false"' \
        "$suite" "$base" "$(root_mirror)" >"$ROOTS/$suite.log" 2>&1 ||
        { tail -n 20 "$ROOTS/$suite.log" >&2; root_fail "mmdebstrap $suite failed: see $ROOTS/$suite.log"; }
    touch "$base/.complete"
}

_root_mounts=()
_root_cleanup() {
    local i
    _root_keep_archives
    for ((i = ${#_root_mounts[@]} - 1; i >= 0; i--)); do
        umount "${_root_mounts[i]}" 2>/dev/null || umount -l "${_root_mounts[i]}" 2>/dev/null || true
    done
    _root_mounts=()
    [ -n "${root:-}" ] && [ -d "$root" ] || return 0
    # A bind of a folder of the same disk is the same file system to rm:
    # with anything still mounted inside, the copy stays.
    if grep -qF " $root/" /proc/mounts; then
        echo "WARNING: $root still has mounts inside; left in place" >&2
        return 0
    fi
    rm -rf --one-file-system "$root"
}

# Binds host folder $1 at $2 inside the root.
root_bind() {
    mkdir -p "$root$2"
    mount --bind "$1" "$root$2" || root_fail "cannot bind $1 into the root"
    _root_mounts+=("$root$2")
}

root_fresh() {
    local suite=$1
    root_base "$suite"
    root=$(mktemp -d "${TMPDIR:-/var/tmp}/$suite-root.XXXXXX")
    trap _root_cleanup EXIT
    cp -a "$ROOTS/$suite/." "$root/"
    rm -f "$root/.complete"
    local d
    for d in /proc /sys /dev /dev/pts /dev/shm; do
        root_bind "$d" "$d"
    done
    cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    # The packages apt fetched on earlier runs, kept beside the root so a run
    # does not fetch them again (linked in, so that roots in use at once do
    # not wait for each other's apt); the root itself starts pristine.
    _root_archives=$ROOTS/$suite-apt-archives
    mkdir -p "$_root_archives" "$root/var/cache/apt/archives/partial"
    find "$_root_archives" -maxdepth 1 -name '*.deb' -exec cp -l -t "$root/var/cache/apt/archives/" {} + 2>/dev/null || true
}

# What apt fetched in this root, kept for the next run.
_root_keep_archives() {
    [ -n "${_root_archives:-}" ] && [ -d "$root/var/cache/apt/archives" ] || return 0
    find "$root/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec cp -n -l -t "$_root_archives/" {} + 2>/dev/null || true
}

# A login's PATH (games included) and nothing else of ours.
in_root() {
    chroot "$root" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/local/games:/usr/games \
        HOME=/root LANG=C.UTF-8 TERM=dumb "$@"
}
