#!/usr/bin/env bash
# Runs a command with two batch engines of its own around it:
#   bash tests/engines/with-engines.sh COMMAND [ARG...]
# - a private sshd on 127.0.0.1 (a free port, a host key and a client key made for this run, keys
#   only, never a password) and an ssh config with two host aliases, machine-a and machine-b,
#   that both reach it as the current user: two logins standing for two machines;
# - a single-node Slurm cluster: munged with a key made for this run, slurmctld and slurmd with a
#   configuration written for this run (no cgroups, the state in the run's folder).
# Exported for the command:
#   SONOQUILL_ENGINES_DIR   the run's folder (removed at the end)
#   SONOQUILL_SSH_CONFIG    the ssh config (ssh -F); PARALLEL_SSH is set to use it
#   SONOQUILL_SSH_LOGINS    "machine-a machine-b"
#   SLURM_CONF              the cluster's slurm.conf, which sbatch, squeue and scancel read
# Everything started is stopped and the folder removed when the command ends, whatever its exit
# status, and also when this script is interrupted or terminated. Returns the command's status;
# 1 with a line on standard error when an engine cannot be started.
set -uo pipefail
if [ "$#" -eq 0 ]; then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi

# The run's own folder (mode 700), beside the build rather than in /tmp.
SONOQUILL_ENGINES_DIR="$(mktemp -d "${SONOQUILL_ENGINES_PARENT:-$PWD}/engines.XXXXXX")" || exit 1
export SONOQUILL_ENGINES_DIR
dir="$SONOQUILL_ENGINES_DIR"
chmod 700 "$dir"
pids=()

stop_engines() {
  local pid
  for pid in "${pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null
  done
  for pid in "${pids[@]}"; do
    # Daemons that linger are killed rather than waited for.
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  # Jobs' own processes, started by slurmd's step daemons, end with them; the folder goes last.
  rm -rf "$dir"
}
trap stop_engines EXIT

fail() {
  echo "with-engines.sh: $1" >&2
  local log
  for log in "$dir"/*.log; do
    [ -s "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
  done
  exit 1
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits up to 20 s for a command to succeed.
wait_for() {
  for _ in $(seq 200); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

user="$(id -un)"

# --- sshd ---------------------------------------------------------------------------------------
ssh_port="$(free_port)"
ssh-keygen -q -t ed25519 -N '' -C sonoquill-host -f "$dir/host_key" || fail "no host key"
ssh-keygen -q -t ed25519 -N '' -C sonoquill-client -f "$dir/client_key" || fail "no client key"
cp "$dir/client_key.pub" "$dir/authorized_keys"
chmod 600 "$dir/authorized_keys"
cat >"$dir/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $ssh_port
HostKey $dir/host_key
PidFile $dir/sshd.pid
AuthorizedKeysFile $dir/authorized_keys
AllowUsers $user
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
# The keys sit in the run's own folder (mode 700), made by this script; StrictModes would refuse
# them whenever a folder above (such as /tmp, where a clone may live) is writable by others.
StrictModes no
UsePAM no
PermitUserEnvironment no
X11Forwarding no
MaxStartups 100
MaxSessions 100
EOF
# The privilege separation folder sshd expects (absent in a fresh container).
[ -d /run/sshd ] || mkdir -p /run/sshd 2>/dev/null
"$(command -v sshd || echo /usr/sbin/sshd)" -D -e -f "$dir/sshd_config" >"$dir/sshd.log" 2>&1 &
pids+=($!)

SONOQUILL_SSH_CONFIG="$dir/ssh_config"
export SONOQUILL_SSH_CONFIG
for alias in machine-a machine-b; do
  cat >>"$SONOQUILL_SSH_CONFIG" <<EOF
Host $alias
  HostName 127.0.0.1
  Port $ssh_port
  User $user
  IdentityFile $dir/client_key
  IdentitiesOnly yes
  HostKeyAlias sonoquill-engines
  UserKnownHostsFile $dir/known_hosts
  StrictHostKeyChecking yes
  PasswordAuthentication no
  BatchMode yes
  ControlMaster no
  LogLevel ERROR
EOF
done
echo "sonoquill-engines $(cat "$dir/host_key.pub")" >"$dir/known_hosts"
export SONOQUILL_SSH_LOGINS="machine-a machine-b"
export PARALLEL_SSH="ssh -F $SONOQUILL_SSH_CONFIG"
wait_for ssh -F "$SONOQUILL_SSH_CONFIG" machine-a true || fail "sshd did not accept the run's key"

# --- munge and Slurm -----------------------------------------------------------------------------
dd if=/dev/urandom of="$dir/munge.key" bs=1024 count=1 status=none || fail "no munge key"
chmod 600 "$dir/munge.key"
mkdir -p "$dir/ctld" "$dir/slurmd"
munged --foreground --force --key-file="$dir/munge.key" --socket="$dir/munge.socket" \
  --pid-file="$dir/munged.pid" --log-file="$dir/munged.log" --seed-file="$dir/munge.seed" >>"$dir/munged.log" 2>&1 &
pids+=($!)
wait_for test -S "$dir/munge.socket" || fail "munged did not start"

node="$(hostname -s)"
export SLURM_CONF="$dir/slurm.conf"
cat >"$SLURM_CONF" <<EOF
ClusterName=sonoquill
SlurmctldHost=$node(127.0.0.1)
SlurmUser=$user
SlurmdUser=$user
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
AuthType=auth/munge
AuthInfo=socket=$dir/munge.socket
CredType=cred/munge
StateSaveLocation=$dir/ctld
SlurmdSpoolDir=$dir/slurmd
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
MpiDefault=none
ReturnToService=2
MaxArraySize=1001
NodeName=$node NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=main Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
slurmctld -D -i -f "$SLURM_CONF" >>"$dir/slurmctld.log" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" -N "$node" >>"$dir/slurmd.log" 2>&1 &
pids+=($!)
idle() { sinfo -h -o %T 2>/dev/null | grep -qx idle; }
wait_for idle || fail "the Slurm node did not come up"

# In the background so that a signal to this script is handled at once; the EXIT trap cleans up.
"$@" &
command_pid=$!
trap 'kill -TERM "$command_pid" 2>/dev/null; wait "$command_pid" 2>/dev/null; exit 130' INT
trap 'kill -TERM "$command_pid" 2>/dev/null; wait "$command_pid" 2>/dev/null; exit 143' TERM
wait "$command_pid"
