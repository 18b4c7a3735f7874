#!/usr/bin/env bash
# Two linked receivers (Duplink) to try by hand: the same as
# tools/demo.sh --pair.  Receivers A (10.77.1.1) and B (10.77.1.2) each
# have their own demo disk and know the other's address; each lists, plays
# and downloads the other's recordings.  No root needed.
#   tools/linkdemo.sh            both in one page at http://127.0.0.1:8080/pair
#   PORT=9000 tools/linkdemo.sh  A on 9000, B on 9001
exec "$(dirname "$0")/demo.sh" --pair
