#!/usr/bin/env bash
# Starts the simulated instrument and the station against it, in a
# configuration folder of their own (.run/config): the part of run.sh after
# the build, which needs the two programs built.
#
# The environment can name other programs and another run folder (the tests
# start a stand-in for the station, each in a folder of its own); a relative
# path is taken from the top of the tree:
#   RYX_SIM      the simulated instrument, build/simulator/ryx-sim
#   RYX_STATION  the station, build/app/ryxw
#   RYX_RUN_DIR  the run folder, .run
# RYX_SIM_ARGS passes options to the simulator, e.g. RYX_SIM_ARGS="--time-scale 10".
# Arguments go to the station.
set -euo pipefail
cd "$(dirname "$0")/.."
sim=${RYX_SIM:-build/simulator/ryx-sim}
station_program=${RYX_STATION:-build/app/ryxw}
run=${RYX_RUN_DIR:-.run}
mkdir -p "$run"
run=$(cd "$run" && pwd)

cfg="$run/config"
data="$run/data"
mkdir -p "$cfg" "$data"

if [ ! -f "$cfg/registry.reg" ]; then
  "$sim" --write-settings "$cfg/registry.reg" --data-dir "$data"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # The display's process id in a file, so that it is ended by that id alone
  # (a pattern such as "Xvfb :99" may match another user's display).
  pidfile=${RYX_RUN_DIR:-.run}/xvfb.pid
  echo "No display. Run the station on a virtual display, in a session of its own:"
  echo "  setsid sh -c 'echo \$\$ >$pidfile; exec Xvfb :99 -screen 0 1280x1024x24' >/dev/null 2>&1 &"
  echo "  DISPLAY=:99 scripts/run.sh"
  echo "and end that display afterwards by its process id:"
  echo "  kill \"\$(cat $pidfile)\""
  exit 1
fi
# A link left by an earlier run would let the station start before the
# simulator has published its new device.
rm -f "$cfg/ports/com1"
# The simulator runs until its input ends: it reads a FIFO that this script
# holds open for writing (descriptor 3), through which the operator's actions
# can be given too (echo "fault silent on" > .run/sim.in). The simulator gets
# the reading end alone and no other process keeps the writer, so once this
# script is gone, however it went, the input ends and the simulator ends,
# removing its port alias.
fifo="$run/sim.in"
[ -p "$fifo" ] || { rm -f "$fifo"; mkfifo "$fifo"; }
exec 3<>"$fifo"
# In a session of its own the simulator is out of the terminal's reach: the
# terminal's Ctrl+C and hang-up are for the station, which may be in the
# middle of a test. (A job of this script is no process group leader, so
# setsid makes the session without a fork: $! is the simulator.)
# shellcheck disable=SC2086
setsid "$sim" --config-dir "$cfg" --alias COM1 ${RYX_SIM_ARGS:-} <"$fifo" 3>&- >"$run/sim.log" 2>&1 &
sim_pid=$!
sentinel=
# Stops the simulator and waits until it has ended. No EXIT trap does it: a
# subshell just forked may run the traps it inherited before it resets them,
# and so stop the simulator of a script that runs on. Should this script end
# otherwise, the simulator's input ends with it.
stop_sim() {
  if [ -n "$sentinel" ]; then kill -KILL "$sentinel" 2>/dev/null || true; fi
  kill "$sim_pid" 2>/dev/null || true
  # wait returns early when a trapped signal comes: until it has ended.
  while kill -0 "$sim_pid" 2>/dev/null; do wait "$sim_pid" 2>/dev/null || true; done
}

# The station starts once the simulator has published its port. A simulator
# that ends first (options it refuses, a port it cannot publish) ends the wait
# at once: its reason is in its log.
sim_failed() {
  echo "The simulator $1; the station is not started. Its log ($run/sim.log):" >&2
  cat "$run/sim.log" >&2
  stop_sim
  exit "$2"
}
for _ in $(seq 100); do
  [ -e "$cfg/ports/com1" ] && break
  sleep 0.1 3>&- &
  nap=$!
  ended=
  sim_status=0
  wait -n -p ended "$sim_pid" "$nap" || sim_status=$?
  if [ "${ended:-}" = "$sim_pid" ]; then
    kill "$nap" 2>/dev/null || true
    sim_failed "ended (status $sim_status) before it published its port" "$((sim_status ? sim_status : 1))"
  fi
done
[ -e "$cfg/ports/com1" ] || sim_failed "published no port $cfg/ports/com1 within 10 s" 1

# The station runs as a job of this script, so that the script acts on a
# signal while the station runs (bash runs a trap only once the foreground
# command has ended), and in the script's process group, which the terminal
# has in its foreground: the station reads the terminal and gets its Ctrl+C,
# Ctrl+\ and, from the shell, its hang-up, itself. What is sent to this
# script alone (kill -TERM <pid>, a service stopping it) is passed on to the
# station, whose close rules then run; this script ends once the station has
# ended. A signal sent to the whole group reached the station already, and a
# copy would make two: it shows as pending in a sentinel of the group that
# blocks these signals, and is not passed on. A signal that was ignored when
# this script started cannot be trapped by bash and stays ignored for the
# station too.
start_sentinel() {
  env --block-signal=HUP,INT,QUIT,TERM tail --pid=$$ -f /dev/null </dev/null >/dev/null 2>&1 3>&- &
  sentinel=$!
  # Not a job of the script's: its end by SIGKILL is nothing to report on
  # the operator's terminal.
  disown "$sentinel"
}
# True when the sentinel has signal number $1 pending.
# shellcheck disable=SC2317 # run by the traps
group_got() {
  local key value
  while read -r key value; do
    case $key in
      SigPnd: | ShdPnd:) (((16#$value >> ($1 - 1)) & 1)) && return 0 ;;
    esac
  done <"/proc/$sentinel/status"
  return 1
}
# A hung-up terminal fails isatty. Its hang-up reaches the group twice, from
# the shell and from the kernel as the shell ends: it is never passed on, and
# the sentinel is not renewed then (a subshell forked while a signal comes
# may die of it).
terminal=
if [ -t 0 ]; then terminal=yes; fi
# shellcheck disable=SC2317 # run by the traps
pass_on() {
  if [ "$BASHPID" != $$ ]; then
    :
  elif [ "$1" = HUP ] && [ -n "$terminal" ] && ! [ -t 0 ]; then
    :
  elif group_got "$2"; then
    local old=$sentinel
    start_sentinel
    kill -KILL "$old" 2>/dev/null || true
  else
    kill -s "$1" "$station" 2>/dev/null || true
  fi
}
start_sentinel
station=
trap 'pass_on INT 2' INT
trap 'pass_on QUIT 3' QUIT
trap 'pass_on TERM 15' TERM
# After a hang-up there is no terminal left to write to.
trap 'exec >/dev/null 2>&1; pass_on HUP 1' HUP
# A job of a script starts with SIGINT and SIGQUIT ignored: the subshell sets
# them back to the default (those ignored when this script started stay so),
# and keeps the terminal as its input, not /dev/null. The station does not get
# the simulator's writer.
(
  trap - INT QUIT
  RYX_CONFIG_DIR="$cfg" exec "$station_program" "$@"
) <&0 3>&- &
station=$!
# Looks every 0.2 s whether the station has ended (a trap interrupts the
# nap at once): a blocking wait for the station itself can miss its end when
# a trap forked meanwhile.
while kill -0 "$station" 2>/dev/null; do
  sleep 0.2 3>&- &
  wait $! || true
done
# Its status, kept by the shell once it has ended (no trap may cut that wait
# short now).
trap '' INT QUIT TERM HUP
kill -KILL "$sentinel" 2>/dev/null || true
status=0
wait "$station" || status=$?
stop_sim
exit "$status"
