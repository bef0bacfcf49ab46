#!/usr/bin/env bash
# The progress window of a long Unlha call: it appears owned by the caller's
# window (disabled meanwhile), its cancel button ends the call with the
# cancelled code, the previous archive survives byte for byte and no
# temporary file remains; a short call shows no window at all. With no thread
# to be had the call still packs and gives the owner back. A caller's
# progress procedure replaces the window: it hears of every byte and member
# one call at a time, and its nonzero answer cancels.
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

# No thread can be started in the library: no progress window, packing on
# the calling thread alone, and the owner enabled again afterwards.
head -c 1500000 /dev/urandom | base64 -w 76 >"$dir/Work/mid.txt"
mkdir -p "$dir/Work/many"
for i in $(seq 1 30); do
  printf 'member %d of many, some words to compress %d\r\n' "$i" "$i" >"$dir/Work/many/m$i.txt"
done
out=$(driver unlha-nothreads "a -rx $W\\Out\\nothreads.lzh $W\\Work\\ mid.txt many" | tr -d '\r')
check_eq "no threads: packed" "rc=0" "$(echo "$out" | head -1)"
check_eq "no threads: owner enabled again" "owner-enabled-after=1" "$(echo "$out" | grep owner-enabled)"
if lhasa t "$dir/Out/nothreads.lzh" >/dev/null 2>&1; then echo "ok: no threads: archive tests"; else
  fail "no threads: lhasa t fails"; fi

# A progress procedure: no window although the call is long, the owner left
# as it is, one call at a time, bytes that only grow up to a fixed total,
# every new member counted (the folder too), nothing after the return, and
# nothing for a call from a thread that registered none.
head -c 6000000 /dev/urandom | base64 -w 76 >"$dir/Work/mid.txt"
out=$(driver unlha-proc "a -rx $W\\Out\\proc.lzh $W\\Work\\ mid.txt many" 0 \
  "a -x $W\\Out\\other.lzh $W\\Work\\ small.txt" | tr -d '\r')
total=$(($(stat -c %s "$dir/Work/mid.txt") + $(cat "$dir"/Work/many/* | wc -c)))
check_eq "proc: other thread packs without it" "other-thread-rc=0" "$(echo "$out" | grep other-thread-rc)"
check_eq "proc: not called for the other thread" "calls-from-other-thread=0" "$(echo "$out" | grep calls-from-other)"
check_eq "proc: packed" "rc=0" "$(echo "$out" | grep '^rc=')"
for quiet in calls-after-return overlapped bytes-went-back bytes-past-total total-changed files-past-total \
  no-member wrong-context library-window owner-disabled; do
  check_eq "proc: $quiet" "$quiet=0" "$(echo "$out" | grep "^$quiet=")"
done
check_eq "proc: every byte counted" "last-bytes=$total/$total" "$(echo "$out" | grep last-bytes)"
check_eq "proc: every member counted" "last-files=32/32" "$(echo "$out" | grep last-files)"
if [ "$(echo "$out" | sed -n 's/^calls=//p')" -ge 40 ]; then echo "ok: proc: called often"; else
  fail "proc: called only $(echo "$out" | grep '^calls=')"; fi
same_tree_dir=$(mktemp -d)
cp "$dir/Work/mid.txt" "$same_tree_dir/" && cp -r "$dir/Work/many" "$same_tree_dir/"
SKIP_7Z=1 same_tree "proc: archive" "$same_tree_dir" "$dir/Out/proc.lzh"
rm -rf "$same_tree_dir"

# The procedure's nonzero answer cancels: the cancelled code, the previous
# archive as it was, no temporary file.
before=$(md5sum <"$dir/Out/arc.lzh")
out=$(driver unlha-proc "a -x $W\\Out\\arc.lzh $W\\Work\\ big.txt" 8000000 | sjis_to_utf8 | tr -d '\r')
check_eq "proc cancel: cancelled code" "rc=9" "$(echo "$out" | head -1)"
check_eq "proc cancel: message" "キャンセルされました。" "$(echo "$out" | sed -n 2p)"
check_eq "proc cancel: no window" "library-window=0" "$(echo "$out" | grep library-window)"
check_eq "proc cancel: nothing after return" "calls-after-return=0" "$(echo "$out" | grep calls-after-return)"
check_eq "proc cancel: previous archive intact" "$before" "$(md5sum <"$dir/Out/arc.lzh")"
check_eq "proc cancel: no temporary left" "" "$(ls "$dir/Out" | grep '\.tmp$')"
rm -f "$dir/Work/big.txt" "$dir/Work/mid.txt"

finish
