# shellcheck shell=bash
# Real sound devices for a test run. Source this file from bash, then call
# sonoquill_sound_start; everything it starts is stopped again on exit
# (normal or not) through an EXIT trap, or by sonoquill_sound_stop.
#
# What sonoquill_sound_start provides (all exported):
#   SONOQUILL_SOUND_DIR          the run's temporary directory (removed at the end)
#   PULSE_SERVER                 unix:<socket> of a private PulseAudio daemon whose
#   SONOQUILL_SOUND_PULSE_SERVER default sink is a null sink (consumes in real time) and
#                                whose default source is that sink's monitor, carrying a
#                                440 Hz sine looped into the sink (and whatever is played)
#   SONOQUILL_SOUND_NO_PULSE_SERVER an address nothing listens on: use it as PULSE_SERVER
#                                with the file and no-device HOMEs (see README.md)
#   SONOQUILL_SOUND_PULSE_HOME   a HOME whose .asoundrc makes ALSA's "default" PCM the
#                                pulse plugin talking to that daemon
#   SONOQUILL_SOUND_FILE_HOME    a HOME whose .asoundrc makes "default" an ALSA file PCM:
#                                playback lands in $SONOQUILL_SOUND_FILE_OUT, capture reads
#                                $SONOQUILL_SOUND_FILE_IN (1 s of a 440 Hz 16-bit stereo sine)
#   SONOQUILL_SOUND_NODEVICE_HOME a HOME whose .asoundrc makes "default" a PCM that cannot
#                                be opened
#   JACK_NO_START_SERVER=1       PortAudio's JACK host API must not try to start jackd
# See tests/sound/README.md.

# Writes an .asoundrc into directory $1 for configuration $2 (pulse|file|nodevice).
# file: $3 = output file, $4 = input file. pulse: $3 = server address (optional).
sonoquill_sound_write_asoundrc() {
  local home="$1" kind="$2"
  mkdir -p "$home"
  case "$kind" in
    pulse)
      {
        echo "# ALSA's default PCM and control go to PulseAudio."
        echo "pcm.!default {"
        echo "  type pulse"
        if [ -n "${3:-}" ]; then echo "  server \"$3\""; fi
        echo "}"
        echo "ctl.!default {"
        echo "  type pulse"
        if [ -n "${3:-}" ]; then echo "  server \"$3\""; fi
        echo "}"
      } >"$home/.asoundrc"
      ;;
    file)
      cat >"$home/.asoundrc" <<ASOUNDRC
# ALSA's default PCM is a file PCM: every byte played is appended to the
# output file; capture reads the input file. The null slave does not pace.
pcm.!default {
  type file
  slave.pcm "null"
  file "$3"
  infile "$4"
  format "raw"
}
ASOUNDRC
      ;;
    nodevice)
      cat >"$home/.asoundrc" <<'ASOUNDRC'
# ALSA's default PCM cannot be opened: a machine without a usable sound device.
pcm.!default {
  type hw
  card 31
}
ctl.!default {
  type hw
  card 31
}
ASOUNDRC
      ;;
    *)
      echo "sonoquill_sound_write_asoundrc: unknown kind '$kind'" >&2
      return 2
      ;;
  esac
}

# Writes N seconds (default 1) of a 440 Hz sine, 16-bit little-endian stereo, 44100 Hz to $1.
sonoquill_sound_write_sine() {
  perl -e 'my ($secs) = @ARGV; my $n = int(44100 * $secs);
           binmode STDOUT;
           for my $i (0 .. $n - 1) {
             my $v = int(8000 * sin(2 * 3.14159265358979 * 440 * $i / 44100));
             print pack("s<s<", $v, -$v);
           }' "${2:-1}" >"$1"
}

sonoquill_sound_start() {
  if [ -n "${SONOQUILL_SOUND_DIR:-}" ] && [ -d "$SONOQUILL_SOUND_DIR" ]; then
    return 0 # already started in this shell
  fi
  local dir
  dir="$(mktemp -d "${TMPDIR:-/tmp}/sonoquill-sound.XXXXXX")" || return 1
  export SONOQUILL_SOUND_DIR="$dir"
  sonoquill_sound__pulse_pid=""
  trap 'sonoquill_sound_stop' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM

  mkdir -p "$dir/run" "$dir/state" "$dir/daemon-home" "$dir/file"
  chmod 700 "$dir/run"

  # The daemon: no default script, only what the tests need.
  cat >"$dir/pulse.pa" <<PA
load-module module-null-sink sink_name=sonoquill_null rate=44100 channels=2 sink_properties=device.description=Sonoquill_Null_Sink
load-module module-sine-source source_name=sonoquill_sine rate=44100 frequency=440
load-module module-loopback source=sonoquill_sine sink=sonoquill_null latency_msec=30 source_dont_move=true sink_dont_move=true
load-module module-native-protocol-unix socket=$dir/run/native auth-anonymous=1
set-default-sink sonoquill_null
set-default-source sonoquill_null.monitor
PA
  (
    export HOME="$dir/daemon-home" XDG_RUNTIME_DIR="$dir/run" PULSE_RUNTIME_PATH="$dir/run" \
      PULSE_STATE_PATH="$dir/state" XDG_CONFIG_HOME="$dir/daemon-home/.config"
    unset PULSE_SERVER DBUS_SESSION_BUS_ADDRESS
    exec pulseaudio --daemonize=no --system=false --exit-idle-time=-1 --disallow-exit=true \
      --use-pid-file=false --realtime=false --high-priority=false --disable-shm=true \
      --log-target=stderr --log-level=notice -n -F "$dir/pulse.pa"
  ) </dev/null >"$dir/pulse.log" 2>&1 &
  sonoquill_sound__pulse_pid=$!

  export PULSE_SERVER="unix:$dir/run/native"
  local i
  for i in $(seq 1 100); do
    if ! kill -0 "$sonoquill_sound__pulse_pid" 2>/dev/null; then
      echo "sound harness: PulseAudio exited at start; its log:" >&2
      cat "$dir/pulse.log" >&2
      return 1
    fi
    if [ -S "$dir/run/native" ] && pactl info >/dev/null 2>&1; then
      break
    fi
    sleep 0.1
  done
  if ! pactl info >/dev/null 2>&1; then
    echo "sound harness: PulseAudio did not answer within 10 s; its log:" >&2
    cat "$dir/pulse.log" >&2
    return 1
  fi

  # Until the loopback's low-latency stream reaches the null sink, the sink still
  # ticks every 2 s and a new stream can stall that long: wait for it to settle.
  local latency="" settled=0
  for i in $(seq 1 100); do
    latency="$(pactl list sinks 2>/dev/null | sed -n 's/^[[:space:]]*Latency: \([0-9]*\) usec.*/\1/p' | head -n 1)"
    if [ -n "$latency" ] && [ "$latency" -lt 150000 ] && [ -n "$(pactl list short sink-inputs 2>/dev/null)" ]; then
      settled=$((settled + 1))
      [ "$settled" -ge 3 ] && break
    else
      settled=0
    fi
    sleep 0.1
  done

  export SONOQUILL_SOUND_PULSE_SERVER="$PULSE_SERVER"
  export SONOQUILL_SOUND_NO_PULSE_SERVER="unix:$dir/no-pulse-server-here"
  export SONOQUILL_SOUND_PULSE_HOME="$dir/pulse-home"
  export SONOQUILL_SOUND_FILE_HOME="$dir/file-home"
  export SONOQUILL_SOUND_NODEVICE_HOME="$dir/nodevice-home"
  export SONOQUILL_SOUND_FILE_OUT="$dir/file/out.raw"
  export SONOQUILL_SOUND_FILE_IN="$dir/file/in.raw"
  export JACK_NO_START_SERVER=1
  sonoquill_sound_write_asoundrc "$SONOQUILL_SOUND_PULSE_HOME" pulse "$PULSE_SERVER"
  sonoquill_sound_write_asoundrc "$SONOQUILL_SOUND_FILE_HOME" file "$SONOQUILL_SOUND_FILE_OUT" "$SONOQUILL_SOUND_FILE_IN"
  sonoquill_sound_write_asoundrc "$SONOQUILL_SOUND_NODEVICE_HOME" nodevice
  sonoquill_sound_write_sine "$SONOQUILL_SOUND_FILE_IN" 1
}

sonoquill_sound_stop() {
  local pid="${sonoquill_sound__pulse_pid:-}"
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null
    local i
    for i in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  sonoquill_sound__pulse_pid=""
  if [ -n "${SONOQUILL_SOUND_DIR:-}" ] && [ -d "$SONOQUILL_SOUND_DIR" ]; then
    rm -rf "$SONOQUILL_SOUND_DIR"
  fi
  unset SONOQUILL_SOUND_DIR PULSE_SERVER SONOQUILL_SOUND_PULSE_SERVER SONOQUILL_SOUND_NO_PULSE_SERVER SONOQUILL_SOUND_PULSE_HOME SONOQUILL_SOUND_FILE_HOME \
    SONOQUILL_SOUND_NODEVICE_HOME SONOQUILL_SOUND_FILE_OUT SONOQUILL_SOUND_FILE_IN
  return 0
}
