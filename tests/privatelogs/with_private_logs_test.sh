#!/usr/bin/env bash
# with_private_logs_test.sh SCRIPT: the run sees an empty /dev/shm of its own, whatever the
# machine's holds, and the command's exit status; a run that cannot get one (unshare refused)
# still runs, says so, and fails when it left a segment under a product name.
# Everything happens inside a mount namespace of this test's own, so even the leak case
# touches no /dev/shm of the machine.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$(id -u)" = 0 ]; then outer=(unshare --mount --propagation private --)
else outer=(unshare --user --map-root-user --mount --propagation private --); fi
if ! "${outer[@]}" true 2>/dev/null; then
    echo "no mount namespace here"
    exit 77
fi
fail() { echo "FAIL: $*"; exit 1; }

# Inside the test's namespace: a /dev/shm that already holds a product log, as a station's does.
cat >"$work/inner.sh" <<'INNER'
set -euo pipefail
script=$1 work=$2
mount -t tmpfs -o mode=1777 tmpfs /dev/shm
touch "/dev/shm/Global\\Tavrin" /dev/shm/other
status=0
"$script" sh -c 'ls -A /dev/shm | wc -l >"$0"/inside; touch "/dev/shm/Global\\TRMemVw"; exit 5' "$work" \
    2>"$work/err1" || status=$?
echo "$status" >"$work/status1"
[ -e "/dev/shm/Global\\TRMemVw" ] && echo leaked >"$work/leaked1"

# unshare refused: the run goes on in the open and its leak fails it.
mkdir "$work/bin"
printf '#!/bin/sh\necho "unshare: refused" >&2\nexit 1\n' >"$work/bin/unshare"
chmod +x "$work/bin/unshare"
status=0
PATH="$work/bin:$PATH" "$script" sh -c 'touch "/dev/shm/Global\\UMemVwLk" /dev/shm/Tavrin_t_123_4' \
    2>"$work/err2" || status=$?
echo "$status" >"$work/status2"
INNER
"${outer[@]}" bash "$work/inner.sh" "$script" "$work"

[ "$(cat "$work/inside")" = 0 ] || fail "the run saw $(cat "$work/inside") entries in its /dev/shm"
[ "$(cat "$work/status1")" = 5 ] || fail "the command's status 5 came back as $(cat "$work/status1")"
[ ! -e "$work/leaked1" ] || fail "a segment made in the run reached the outer /dev/shm"
[ ! -s "$work/err1" ] || fail "a private run said: $(cat "$work/err1")"
[ "$(cat "$work/status2")" = 1 ] || fail "a leak in the open gave status $(cat "$work/status2")"
grep -q "no private /dev/shm for this run (unshare: refused)" "$work/err2" || fail "no word of the open run: $(cat "$work/err2")"
grep -qF '/dev/shm/Global\UMemVwLk' "$work/err2" || fail "the leak is not named: $(cat "$work/err2")"
if grep -q "Tavrin_t_123_4" "$work/err2"; then fail "a suffixed test segment was taken for a product log"; fi
echo "ok"
