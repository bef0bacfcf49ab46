#!/usr/bin/env bash
# The progress window of a long Unlha call: it appears owned by the caller's
# window (disabled meanwhile), its cancel button ends the call with the
# cancelled code, the previous archive survives byte for byte and no
# temporary file remains; a short call shows no window at all.
source "$(dirname "$0")/lib.sh"

dir=$(case_dir progress_cancel)
W=$(winpath "$dir")
mkdir -p "$dir/Work" "$dir/Out"
echo "small" >"$dir/Work/small.txt"
# Compressible but not trivial: packing it takes several seconds.
head -c 150000000 /dev/urandom | base64 -w 76 >"$dir/Work/big.txt"

driver unlha "a -x $W\\Out\\arc.lzh $W\\Work\\ small.txt" >/dev/null
before=$(md5sum <"$dir/Out/arc.lzh")

# A short call: no window ever appears.
driver progress-absent 4000 >"$dir/absent.txt" 2>&1 &
watcher=$!
out=$(driver unlha-owned "a -x $W\\Out\\arc.lzh $W\\Work\\ small.txt" | tr -d '\r')
check_eq "short call succeeds" "rc=0" "$(echo "$out" | head -1)"
check_eq "short call re-enables the owner" "owner-enabled-after=1" "$(echo "$out" | grep owner-enabled)"
wait "$watcher"
check_eq "short call shows no window" "absent" "$(tr -d '\r' <"$dir/absent.txt")"
before=$(md5sum <"$dir/Out/arc.lzh")

driver unlha-owned "a -x $W\\Out\\arc.lzh $W\\Work\\ big.txt" >"$dir/call.txt" 2>&1 &
call=$!
shown=$(driver progress-wait 20000 | sjis_to_utf8 | tr -d '\r')
check_eq "window caption" "caption=書庫を作成しています" "$(echo "$shown" | grep caption)"
check_eq "window is owned" "owned=1" "$(echo "$shown" | grep owned)"
check_eq "owner disabled meanwhile" "owner-enabled=0" "$(echo "$shown" | grep owner-enabled)"
check_eq "cancel button" "button=キャンセル" "$(echo "$shown" | grep button)"
sleep 1
screenshot progress
cancelled=$(driver progress-cancel 5000 | tr -d '\r')
check_eq "window closes after cancel" "1" "$(echo "$cancelled" | grep -c closed-after-ms)"
wait "$call"
result=$(sjis_to_utf8 <"$dir/call.txt" | tr -d '\r')
check_eq "cancelled code" "rc=9" "$(echo "$result" | head -1)"
check_eq "cancelled message" "キャンセルされました。" "$(echo "$result" | sed -n 2p)"
check_eq "owner enabled again" "owner-enabled-after=1" "$(echo "$result" | grep owner-enabled)"
check_eq "window gone before return" "progress-window-after=0" "$(echo "$result" | grep progress-window)"
check_eq "previous archive intact" "$before" "$(md5sum <"$dir/Out/arc.lzh")"
check_eq "no temporary left" "" "$(ls "$dir/Out" | grep '\.tmp$')"
rm -f "$dir/Work/big.txt"

finish
