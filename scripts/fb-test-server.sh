#!/usr/bin/env bash
# A private Firebird 3 server for tests: its own root folder (config, security database, lock and
# temp folders) under DIR, listening on 127.0.0.1:PORT only. No system service is touched.
#   fb-test-server.sh start DIR PORT PASSWORD   starts it (SYSDBA/PASSWORD), waits until it listens
#   fb-test-server.sh stop DIR                   stops the server started in DIR
set -euo pipefail

cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start DIR PORT PASSWORD | stop DIR" >&2; exit 2; }

if [ "$cmd" = stop ]; then
  if [ -f "$dir/server.pid" ]; then
    pid=$(cat "$dir/server.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/server.pid"
  fi
  exit 0
fi

[ "$cmd" = start ] || { echo "unknown command: $cmd" >&2; exit 2; }
port=${3:?port}
password=${4:?password}

server=/usr/sbin/firebird
[ -x "$server" ] || { echo "no Firebird server at $server (package firebird3.0-server)" >&2; exit 3; }
engine=$(find /usr/lib -name libEngine12.so -path '*firebird/3.0/plugins/*' 2>/dev/null | head -1)
[ -n "$engine" ] || { echo "no Firebird engine plugin (package firebird3.0-server-core)" >&2; exit 3; }
fbroot=$(dirname "$(dirname "$engine")")

mkdir -p "$dir/root" "$dir/lock" "$dir/tmp"
dir=$(cd "$dir" && pwd)
root=$dir/root
for item in plugins intl firebird.msg; do ln -sfn "$fbroot/$item" "$root/$item"; done
if [ -e /etc/firebird/3.0/plugins.conf ]; then ln -sfn /etc/firebird/3.0/plugins.conf "$root/plugins.conf"; fi
cat > "$root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
AuthServer = Srp
UserManager = Srp
WireCrypt = Enabled
ServerMode = Super
UdfAccess = None
SecurityDatabase = $dir/security3.fdb
CONF
cat > "$root/databases.conf" <<CONF
security.db = $dir/security3.fdb
CONF

export FIREBIRD=$root FIREBIRD_LOCK=$dir/lock FIREBIRD_TMP=$dir/tmp
if [ ! -f "$dir/security3.fdb" ]; then
  isql-fb -q -user SYSDBA >/dev/null <<SQL
create database '$dir/security3.fdb';
SQL
  isql-fb -q -user SYSDBA "$dir/security3.fdb" >/dev/null <<SQL
create or alter user SYSDBA password '$password' using plugin Srp;
commit;
SQL
fi

"$server" >"$dir/server.log" 2>&1 &
echo $! > "$dir/server.pid"
for _ in $(seq 1 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then exit 0; fi
  kill -0 "$(cat "$dir/server.pid")" 2>/dev/null || { echo "server ended:" >&2; cat "$dir/server.log" >&2; exit 1; }
  sleep 0.1
done
echo "server does not listen on 127.0.0.1:$port" >&2
exit 1
