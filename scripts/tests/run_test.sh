#!/usr/bin/env bash
# Checks the decisions of scripts/run and scripts/start (options, program,
# ini file, store, whether to build) on copies of them whose build step and
# programs are stand-ins: no build, no display, no real store. The ini file
# is looked up by the programs' own lookup, the built tavrix-store the
# first argument names.
set -uo pipefail
SRC="$(cd "$(dirname "$0")/../.." && pwd)"
LOOKUP="$(realpath -- "${1:?usage: run_test.sh <built tavrix-store>}")"
T="$(mktemp -d)"
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/root/scripts" "$T/root/build/bin" "$T/data"
cp "$SRC/scripts/run" "$SRC/scripts/start" "$T/root/scripts/"
printf '#!/bin/sh\necho built >>"%s/built"\n' "$T" >"$T/root/scripts/build"
# The stand-in programs print what they were started with.
for p in KVAcquisition KVValidation; do
  printf '#!/bin/sh\necho "%s cfg=$TAVRIX_CFG scale=$LUMSIM_TIME_SCALE args=$*"\n' "$p" >"$T/root/build/bin/$p"
done
cat >"$T/root/build/bin/tavrix-setup" <<'SETUP'
#!/bin/sh
mkdir -p "$1/System"
[ -n "${STUB_SETUP_FAIL:-}" ] && exit 1
printf '[FileServer]\r\nDataDir=%s\r\n' "$1" >"$2"
SETUP
chmod +x "$T/root/scripts/"* "$T/root/build/bin/"*
ln -s "$LOOKUP" "$T/root/build/bin/tavrix-store"

failures=0
STORE="$T/data/tavrix/store"
# run <expected status> <pattern the output must hold> <env and arguments...>
# Neither the machine's nor the tester's ini file steers a run: the
# account's and the system's configuration folders are the test's own.
check() {
  local status="$1" pattern="$2"
  shift 2
  local out rc
  out="$(cd "$T" && env -u TAVRIX_CFG -u TAVRIX_PROGRAM XDG_DATA_HOME="$T/data" TAVRIX_BUILD="$T/root/build" \
    HOME="$T/home" XDG_CONFIG_HOME="$T/config" TAVRIX_SYSCONFDIR="$T/etc" "$@" 2>&1 </dev/null)"
  rc=$?
  if [[ $rc -ne $status ]] || ! grep -qE -- "$pattern" <<<"$out"; then
    echo "FAILED: $* -> status $rc (expected $status), output:"
    echo "$out"
    failures=$((failures + 1))
  fi
}
RUN="$T/root/scripts/run"
START="$T/root/scripts/start"
# Root reads and enters every folder, so as root what another account
# meets is tried as the account "nobody".
as_member=()
[[ $(id -u) -eq 0 ]] && as_member=(setpriv --reuid=65534 --regid=65534 --clear-groups)
builds() { cat "$T/built" 2>/dev/null | wc -l; }

# Mistakes are refused before anything is built or started.
check 2 'unknown option --frsh' "$RUN" --frsh
check 2 'unknown option --fresh=1' "$RUN" --fresh=1
check 2 '--admin needs a login' "$RUN" --admin --fresh
check 2 'TAVRIX_PROGRAM=lumserver is not a program' env TAVRIX_PROGRAM=lumserver "$RUN"
check 2 'is not a file' env TAVRIX_CFG="$T/nothing/Tavrix.Cfg" "$RUN"
# An ini file the account cannot read is reported as such. Root reads every
# file, so as root the run is an account outside the folder that holds it.
mkdir -m 700 "$T/private"
printf '[FileServer]\nDataDir=%s\n' "$T/private" >"$T/private/Tavrix.Cfg"
if [[ $(id -u) -eq 0 ]]; then
  chmod 755 "$T"
  check 2 "TAVRIX_CFG names $T/private/Tavrix.Cfg, which cannot be read \\(Permission denied\\)" \
    setpriv --reuid=65534 --regid=65534 --clear-groups env TAVRIX_CFG="$T/private/Tavrix.Cfg" "$RUN"
  chmod 700 "$T"
else
  chmod 000 "$T/private/Tavrix.Cfg"
  check 2 "TAVRIX_CFG names $T/private/Tavrix.Cfg, which cannot be read \\(Permission denied\\)" \
    env TAVRIX_CFG="$T/private/Tavrix.Cfg" "$RUN"
fi
[[ ! -e "$T/built" && ! -e "$STORE" ]] || { echo "FAILED: a refused start built or made a store"; failures=$((failures + 1)); }

# Without TAVRIX_CFG the start takes the ini file the programs find: the
# one in the account's configuration folder ($XDG_CONFIG_HOME, by default
# ~/.config), else the system's; it makes no store of the user's own
# beside it, and says which store it starts on.
mkdir -p "$T/shared/System"
ini() { mkdir -p "$1/tavrix" && printf '[FileServer]\r\nDataDir=%s\r\n' "$T/shared" >"$1/tavrix/Tavrix.Cfg"; }
ini "$T/etc"
check 0 "KVAcquisition cfg=$T/etc/tavrix/Tavrix.Cfg scale=0.05" "$START"
check 0 "starting KVValidation on the store $T/shared, named by $T/etc/tavrix/Tavrix.Cfg" \
  env TAVRIX_PROGRAM=KVValidation "$RUN"
ini "$T/config"
check 0 "KVAcquisition cfg=$T/config/tavrix/Tavrix.Cfg scale=0.05" "$START"
check 0 "starting KVAcquisition on the store $T/shared, named by $T/config/tavrix/Tavrix.Cfg" "$RUN"
ini "$T/home/.config"
check 0 "KVAcquisition cfg=$T/home/.config/tavrix/Tavrix.Cfg scale=0.05" env -u XDG_CONFIG_HOME "$START"
# --fresh and --admin would start a store of the user's own in its place.
before=$(builds)
check 2 "the programs find $T/config/tavrix/Tavrix.Cfg, which names the store they start on; --fresh" "$RUN" --fresh
check 2 "the programs find $T/etc/tavrix/Tavrix.Cfg, .* --fresh and --admin make the user's own store only" \
  env XDG_CONFIG_HOME="$T/nowhere" "$RUN" --admin boss
[[ $(builds) -eq $before ]] || { echo "FAILED: a refused run built"; failures=$((failures + 1)); }
# An ini file of the account's that it may not read is no missing one: the
# start stops with the reason rather than take the system's or make one.
chmod 000 "$T/config/tavrix"
chmod 755 "$T"
check 2 "$T/config/tavrix/Tavrix.Cfg: Permission denied\\); nothing was started" \
  "${as_member[@]}" env TAVRIX_PROGRAM=KVValidation "$START"
chmod 700 "$T"
chmod 755 "$T/config/tavrix"
printf '[FileServer]\n' >"$T/config/tavrix/Tavrix.Cfg"
check 2 "$T/config/tavrix/Tavrix.Cfg names no store" "$START"
rm -r "$T/config" "$T/home/.config" "$T/etc"
[[ ! -e "$STORE" ]] || { echo "FAILED: a store of the user's own was made beside the ini file found"; failures=$((failures + 1)); }

# With no ini file to find, the first run makes the store of the user's
# own; arguments after -- reach the program.
check 0 "KVAcquisition cfg=$STORE/Tavrix.Cfg scale=0.05 args=--odd a.res" "$RUN" -- --odd a.res
check 0 "starting KVAcquisition on the store $STORE, named by $STORE/Tavrix.Cfg" "$START"
check 0 'KVValidation cfg=' env TAVRIX_PROGRAM=KVValidation "$RUN"
check 0 'KVAcquisition .* scale=1 ' env LUMSIM_TIME_SCALE=1 "$RUN"

# The start command starts what is built, on the simulated instrument as
# the run command sets it up, and builds nothing.
before=$(builds)
check 0 "KVValidation cfg=$STORE/Tavrix.Cfg scale=0.05 args=a.res" env TAVRIX_PROGRAM=KVValidation "$START" a.res
check 2 'unknown option --frsh' "$START" --frsh
mv "$T/root/build/bin/KVValidation" "$T/KVValidation.built"
check 1 "$T/root/build/bin/KVValidation is not built; scripts/build programs builds it" env TAVRIX_PROGRAM=KVValidation "$START"
mv "$T/KVValidation.built" "$T/root/build/bin/KVValidation"
[[ $(builds) -eq $before ]] || { echo "FAILED: scripts/start built"; failures=$((failures + 1)); }

# An account that cannot write the build folder (a member of a shared
# store; the programs built by another account) is started on the programs
# built there, without a build it cannot do, and told so. Root writes every
# folder, so as root the run is another account.
chmod 755 "$T" "$T/data" "$T/data/tavrix"
chmod -R a+rX "$STORE"
chmod a-w "$T/root/build"
check 0 "cannot write $T/root/build: starting the programs built there without building them" \
  "${as_member[@]}" env TAVRIX_CFG="$STORE/Tavrix.Cfg" "$RUN"
check 0 "KVAcquisition cfg=$STORE/Tavrix.Cfg scale=0.05 args=$" "${as_member[@]}" env TAVRIX_CFG="$STORE/Tavrix.Cfg" "$RUN"
check 0 "KVValidation cfg=$STORE/Tavrix.Cfg scale=0.05 args=$" \
  "${as_member[@]}" env TAVRIX_PROGRAM=KVValidation TAVRIX_CFG="$STORE/Tavrix.Cfg" "$START"
chmod u+w "$T/root/build"
chmod 700 "$T"
[[ $(builds) -eq $before ]] || { echo "FAILED: the run built where the account cannot write"; failures=$((failures + 1)); }

# An ini file that names no store starts nothing, whoever made it.
printf 'garbage\n' >"$T/other.cfg"
check 2 'names no store' env TAVRIX_CFG="$T/other.cfg" "$RUN"
printf '[FileServer]\r\nDataDir="%s"\r\n' "$T/nostore" >"$T/nostore.cfg"
check 2 "names $T/nostore, which holds no record store" env TAVRIX_CFG="$T/nostore.cfg" "$RUN"
# An ini file of the account's own that names a store it may not enter is
# told the reason, not that there is no store. Root enters every folder, so
# as root the start is an account outside the store's folder.
printf '[FileServer]\nDataDir=%s\n' "$STORE" >"$T/own.cfg"
chmod 755 "$T"
chmod 644 "$T/own.cfg"
chmod "$([[ $(id -u) -eq 0 ]] && echo 750 || echo 000)" "$STORE"
check 2 "names $STORE, which this account may not enter \\(Permission denied\\)" \
  "${as_member[@]}" env TAVRIX_CFG="$T/own.cfg" "$START"
chmod 755 "$STORE"
chmod 700 "$T"
printf '[Other]\nDataDir=/nowhere\n[ fileserver ]\r\n;DataDir=/nowhere\r\nDataDir = "%s" \r\n' "$STORE" >"$T/quoted.cfg"
check 0 "KVAcquisition cfg=$T/quoted.cfg" env TAVRIX_CFG="$T/quoted.cfg" "$RUN"
printf "[FileServer]\nDataDir='%s'\n" "$STORE" >"$T/single.cfg"
check 0 "KVAcquisition cfg=$T/single.cfg" env TAVRIX_CFG="$T/single.cfg" "$RUN"
cp "$STORE/Tavrix.Cfg" "$T/good.cfg"
: >"$STORE/Tavrix.Cfg"
check 2 'names no store' "$RUN"
cp "$T/good.cfg" "$STORE/Tavrix.Cfg"

# --fresh leaves the store where it is while a program runs (its lock
# names a live process of that name).
mkdir -m 700 "$T/rt"
cp "$(command -v sleep)" "$T/KVValidation"
"$T/KVValidation" 30 &
sleeper=$!
printf '%s\nKVValidation\nhost\n' "$sleeper" >"$T/rt/KVValidation.lock"
check 1 "KVValidation is running \\(process $sleeper\\)" env XDG_RUNTIME_DIR="$T/rt" "$RUN" --fresh
kill "$sleeper"
wait "$sleeper" 2>/dev/null
[[ -f "$STORE/Tavrix.Cfg" ]] || { echo "FAILED: the store was moved while a program ran"; failures=$((failures + 1)); }

# --fresh moves the old store aside, also when the new one fails half-way;
# a lock its program left behind does not stop it.
touch "$STORE/record"
check 1 'could not be made' env STUB_SETUP_FAIL=1 XDG_RUNTIME_DIR="$T/rt" "$RUN" --fresh
asides=("$T/data/tavrix/"store.*)
[[ ${#asides[@]} -eq 2 && ! -e "$STORE" ]] && ls "$T/data/tavrix/"store.*/record >/dev/null 2>&1 ||
  { echo "FAILED: --fresh lost a store: $(ls "$T/data/tavrix")"; failures=$((failures + 1)); }

((failures == 0)) && echo "scripts/run: all checks passed"
exit $((failures > 0))
