#!/bin/bash
# Starts the built program with the embedding switch (checks only, then it ends),
# then on the same copy of its tree with a temporary home, waits
# for the home page, checks that a second start hands over and ends, closes the
# program the way a desktop session does and checks what it saved.
# Usage: ProgramSmokeTest.sh <built root> (run under xvfb-run -a).
set -u
built="$1"
work="$(mktemp -d)"
trap 'kill -9 "${pid:-0}" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/root" "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
cp -r "$built/Bin" "$work/root/"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
program="$work/root/Bin/kestrix"
home_page="$work/root/Web/results/default.html"
config="$work/root/Config/kestrix.config.xml"
registry="$work/config/kestrix/registry.xml"

fail() { echo "FAIL: $*"; exit 1; }

# Started with the embedding switch, it runs its start-up checks (which deploy the
# folders) and ends by itself, without a document or a window.
timeout 30 "$program" -Embedding >"$work/embedding.txt" 2>&1
status=$?
[ "$status" -ne 124 ] || fail "the embedding start did not end"
[ "$status" -eq 0 ] || fail "the embedding start ended with $status: $(cat "$work/embedding.txt")"
[ -f "$config" ] || fail "the embedding start did not deploy the configuration"
grep -q "The program is loading" "$home_page" || fail "the embedding start built a home page"

"$program" >"$work/out.txt" 2>&1 &
pid=$!

# The home page is built from the deployed files once the program has started.
for _ in $(seq 1 300); do
  if [ -f "$home_page" ] && ! grep -q "The program is loading" "$home_page" \
     && grep -q 'name="RootPath"' "$registry" 2>/dev/null; then
    break
  fi
  kill -0 "$pid" 2>/dev/null || fail "the program ended early: $(cat "$work/out.txt")"
  sleep 0.1
done
[ -f "$home_page" ] && ! grep -q "The program is loading" "$home_page" || fail "no home page"
grep -q "<title>" "$home_page" || fail "the home page has no title"
[ -f "$config" ] || fail "the configuration was not deployed"
grep -q "$work/root/" "$registry" || fail "the root folder was not recorded"
# Give the view time to show the page before closing.
sleep 1

# A second start finds the running one, asks it to come to the front and ends.
start=$(date +%s%N)
timeout 10 "$program" >"$work/second.txt" 2>&1
second=$?
[ "$second" -ne 124 ] || fail "the second instance did not end"
kill -0 "$pid" 2>/dev/null || fail "the first instance ended when the second started"
echo "second instance ended with $second after $(( ($(date +%s%N) - start) / 1000000 )) ms"

# A second start naming a document hands it over: the running one opens it and shows
# its results.
document="$work/home/saved search.kxd"
cat >"$document" <<'KXD'
<?xml version="1.0" encoding="UTF-8"?><kxSearchResults><searchInfo searchType="1" searchTypeFS="OR" postDate="2" postDateFS="Last 7 Days" queryString="Handed Over"><states/></searchInfo><versionInfo name="Kestrix" version="14.00" provider="Morvane Organization L.L.C."/><categories><category name="Jobs"><site name="Alpha"><result text="Handed over job" href="https://a.example/1"/></site></category></categories></kxSearchResults>
KXD
timeout 10 "$program" "$document" >"$work/third.txt" 2>&1
[ "$?" -ne 124 ] || fail "the second instance with a document did not end"
results="$work/root/Web/results/results.xml"
for _ in $(seq 1 100); do
  grep -q "Handed over job" "$results" 2>/dev/null && break
  sleep 0.1
done
grep -q "Handed over job" "$results" 2>/dev/null || fail "the handed-over document was not opened"
grep -q 'queryString="Handed Over"' "$config" || fail "the handed-over search was not selected"

# Closed as a session ends it: the window closes, the files are saved, the process goes.
kill -TERM "$pid"
start=$(date +%s%N)
for _ in $(seq 1 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program is still running 5 s after it was asked to close"
wait "$pid"
status=$?
echo "closed with $status after $(( ($(date +%s%N) - start) / 1000000 )) ms"
[ "$status" -eq 0 ] || fail "exit status $status: $(cat "$work/out.txt")"
grep -q "<CMainFrame " "$config" || fail "the window placement was not saved"
[ ! -e "$work/root/Config/Sites/searchconfig.xml" ] || fail "the generated site file was left"
echo "PASS"
