#!/usr/bin/env bash
# Streams the whole BMP suite under valgrind into memory nothing has written:
# any pixel the decoder leaves unwritten makes memcheck report a conditional
# jump on uninitialised memory.
set -euo pipefail
scan=$1 suite=$2
if [ ! -d "$suite/g" ]; then
    echo "skipped: the BMP suite is not at $suite"
    exit 77
fi
if ! command -v valgrind >/dev/null; then
    echo "skipped: valgrind is not installed"
    exit 77
fi
valgrind --quiet --error-exitcode=99 --track-origins=yes "$scan" "$suite"/[gqbx]/*.bmp >/dev/null
echo "every decoded pixel defined"
