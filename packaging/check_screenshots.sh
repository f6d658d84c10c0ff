#!/usr/bin/env bash
# Checks AppStream metadata that lists screenshots: appstreamcli accepts it
# (--pedantic --no-net), the first screenshot is the default one, every one has
# an English and a Japanese caption, and its picture is in the folder given.
#
#   check_screenshots.sh METAINFO SCREENSHOT_DIR
set -euo pipefail

metainfo=$1
dir=$2

fail() {
    echo "screenshot check: FAIL: $*" >&2
    exit 1
}

command -v appstreamcli >/dev/null 2>&1 || { echo "appstreamcli is not installed"; exit 77; }
appstreamcli validate --pedantic --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"

mapfile -t images < <(sed -n 's|.*<image>\(.*\)</image>.*|\1|p' "$metainfo")
((${#images[@]} > 0)) || fail "$metainfo lists no screenshot"
mapfile -t openings < <(grep -o '<screenshot[ >][^>]*>\?' "$metainfo")
((${#openings[@]} == ${#images[@]})) || fail "not every screenshot has one picture"
[[ "${openings[0]}" == '<screenshot type="default">' ]] || fail "the first screenshot is not the default"
for ((i = 1; i < ${#openings[@]}; ++i)); do
    [[ "${openings[i]}" == '<screenshot>' ]] || fail "screenshot $((i + 1)) is a default one too"
done
(($(grep -c '<caption>[^<]' "$metainfo") == ${#images[@]})) ||
    fail "not every screenshot has an English caption"
(($(grep -c '<caption xml:lang="ja">[^<]' "$metainfo") == ${#images[@]})) ||
    fail "not every screenshot has a Japanese caption"
for image in "${images[@]}"; do
    name=${image##*/}
    [[ -f "$dir/$name" ]] || fail "$name is listed, but not in $dir"
    [[ "$(od -An -tx1 -N 8 "$dir/$name" | tr -d ' \n')" == 89504e470d0a1a0a ]] ||
        fail "$dir/$name is not a PNG file"
done
echo "screenshot check: ${#images[@]} screenshots with captions, all in $dir"
