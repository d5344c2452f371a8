#!/usr/bin/env bash
# Runs a command inside a private, headless desktop session:
#   a session D-Bus, Xvfb with openbox and a tray host (trayer), and a
#   PulseAudio daemon with a virtual microphone "vmic" that tests can play
#   into through the sink "vsink".
# Everything is started fresh, gets its own temporary HOME and XDG folders,
# and is torn down when the command ends, whatever its outcome.
#
#   scripts/test-session.sh COMMAND [ARGS...]
#
# Exported to the command: DISPLAY, DBUS_SESSION_BUS_ADDRESS, PULSE_SERVER,
# XDG_RUNTIME_DIR, SAYVANE_TEST_SESSION=1, SAYVANE_TEST_VSINK=vsink.
set -euo pipefail

session=$(mktemp -d /tmp/sayvane-session.XXXXXX)
pids=()

cleanup() {
  local status=$?
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
  done
  if [[ -n "${PULSE_PID:-}" ]]; then kill "$PULSE_PID" 2>/dev/null || true; fi
  if [[ -n "${DBUS_PID:-}" ]]; then kill "$DBUS_PID" 2>/dev/null || true; fi
  sleep 0.2
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -9 "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$session"
  exit "$status"
}
trap cleanup EXIT INT TERM

export HOME="$session/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_STATE_HOME="$HOME/.local/state" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$session/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_SESSION_TYPE SAYVANE_BACKENDS

wait_for() {  # wait_for SECONDS COMMAND...: retry COMMAND until it succeeds
  local deadline=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    if ((SECONDS >= deadline)); then echo "test-session: timed out waiting for: $*" >&2; return 1; fi
    sleep 0.05
  done
}

# Session bus first, so nothing autolaunches one through X11.
exec 3>"$session/dbus.addr" 4>"$session/dbus.pid"
dbus-daemon --session --fork --print-address=3 --print-pid=4
exec 3>&- 4>&-
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$session/dbus.addr")
DBUS_PID=$(head -n1 "$session/dbus.pid")
export DBUS_SESSION_BUS_ADDRESS

# X server; the display number appears once it accepts connections.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$session/display" \
  >"$session/xvfb.log" 2>&1 &
pids+=($!)
wait_for 10 test -s "$session/display"
export DISPLAY=":$(head -n1 "$session/display")"

openbox --sm-disable >"$session/openbox.log" 2>&1 &
pids+=($!)
wait_for 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

trayer --edge top --align right --widthtype request --height 24 >"$session/trayer.log" 2>&1 &
pids+=($!)

# Sound server with a virtual microphone.
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit -n --use-pid-file=yes \
  --load=module-native-protocol-unix --log-target="file:$session/pulse.log"
wait_for 10 pactl info
PULSE_PID=$(cat "$XDG_RUNTIME_DIR/pulse/pid" 2>/dev/null || true)
pactl load-module module-null-sink sink_name=vsink rate=16000 channels=1 >/dev/null
pactl load-module module-remap-source master=vsink.monitor source_name=vmic \
  source_properties=device.description=Virtual_Microphone >/dev/null
pactl set-default-source vmic
# The first capture on a fresh source stalls for a second; warm it up once.
timeout 3 parecord --device=vmic --raw --format=s16le --rate=16000 --channels=1 \
  "$session/warmup.raw" >/dev/null 2>&1 &
warm=$!
sleep 0.1
timeout 3 sh -c 'head -c 32000 /dev/zero | pacat --device=vsink --format=s16le --rate=16000 --channels=1 --latency-msec=20' \
  >/dev/null 2>&1 || true
kill "$warm" 2>/dev/null || true
wait "$warm" 2>/dev/null || true

# An idle null sink renders in bursts of about two seconds, so a capture of
# its monitor would get nothing for long stretches. A stream of digital
# silence keeps it rendering in small steps; it adds exact zeros to whatever
# the tests play.
pacat --playback --device=vsink --format=s16le --rate=16000 --channels=1 --latency-msec=20 \
  </dev/zero >/dev/null 2>&1 &
pids+=($!)

export SAYVANE_TEST_SESSION=1 SAYVANE_TEST_VSINK=vsink
# The tray host needs a moment to claim the XEmbed selection.
wait_for 5 sh -c "xprop -root | grep -q . && xwininfo -root -tree | grep -qi trayer" || true

"$@"
