#!/usr/bin/env bash
# stylora-server side by side with nginx serving the same folder, on loopback, in one run:
#   1. wrk -t2 -c32 on one small JSON data file (requests/s, latency);
#   2. wrk -c1000 (timeouts, errors, p99);
#   3. 300 slow clients of each kind (half a request, nothing, one header line a second) held open
#      while a plain curl GET is timed;
#   4. stylora-server only: 200 concurrent analytics uploads of 100 records each, then 50 of them
#      sent again, and a check that every record is stored exactly once.
# Both servers listen on 127.0.0.1 only and are stopped at the end.
#   bench/server_throughput.sh [BUILD_DIR]
# Env: DURATION (default 10s), CONNECTIONS (32), BIG_CONNECTIONS (1000), THREADS (wrk threads, 2),
# NGINX_WORKERS (2), SLOW_EACH (300), SERVER_ARGS (extra stylora-server flags, e.g. "--threads 4"),
# PARTS (which of 1 2 3 4 to run, default all), ROUNDS (wrk runs per server in parts 1 and 2,
# alternating between the two so both meet the same machine load; default 3), SERVER_CPUS and
# WRK_CPUS (CPU lists for taskset; default 0,1 and 2,3 on a machine with 4 or more CPUs, "" for none).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
server="$build/stylora-server"
duration="${DURATION:-10s}"
connections="${CONNECTIONS:-32}"
big_connections="${BIG_CONNECTIONS:-1000}"
threads="${THREADS:-2}"
nginx_workers="${NGINX_WORKERS:-2}"
slow_each="${SLOW_EACH:-300}"
parts="${PARTS:-1 2 3 4}"
rounds="${ROUNDS:-3}"
if [ "$(nproc)" -ge 4 ] && command -v taskset >/dev/null; then
  server_cpus="${SERVER_CPUS-0,1}"
  wrk_cpus="${WRK_CPUS-2,3}"
else
  server_cpus=""
  wrk_cpus=""
fi
pin() {  # cpus command... (exec: started with &, $! is the program itself, so cleanup reaches it)
  local cpus="$1"
  shift
  if [ -n "$cpus" ]; then exec taskset -c "$cpus" "$@"; else exec "$@"; fi
}

for tool in wrk nginx curl python3; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (apt-get install $tool)"; exit 1; }
done
[ -x "$server" ] || { echo "build stylora-server first: $server"; exit 1; }
# A thousand connections and the slow clients need more descriptors than the usual 1024.
ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

work="$(mktemp -d)"
server_pid=""
nginx_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The file: a small data file of the size the game's change log and settings replies have.
mkdir -p "$work/root/export" "$work/nginx/logs" "$work/nginx/tmp"
{
  printf '{"version":7,"files":['
  for i in $(seq 1 12); do
    [ "$i" -gt 1 ] && printf ','
    printf '{"file":"topic_%d.json","version":%d}' "$i" "$i"
  done
  printf ']}\n'
} >"$work/root/export/small.json"
# Older than the two seconds a just-written file is re-read for, so both serve it from memory.
touch -d '1 minute ago' "$work/root/export/small.json"
size=$(stat -c %s "$work/root/export/small.json")
# nginx started by root serves from unprivileged workers: they must be able to read the folder.
chmod -R a+rX "$work"

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

pin "$server_cpus" "$server" --root "$work/root" --host 127.0.0.1 --port 0 ${SERVER_ARGS:-} >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
server_url=""
for _ in $(seq 100); do
  server_url="$(grep -o 'http://[^ ]*/' "$work/server.out" 2>/dev/null | head -n 1 || true)"
  [ -n "$server_url" ] && break
  sleep 0.05
done
[ -n "$server_url" ] || { echo "stylora-server did not start:"; cat "$work/server.err"; exit 1; }
server_port="${server_url##*:}"
server_port="${server_port%/}"

nginx_port="$(free_port)"
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes $nginx_workers;
worker_rlimit_nofile 65536;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections 8192; }
http {
  access_log off;
  client_body_temp_path $work/nginx/tmp/body;
  proxy_temp_path $work/nginx/tmp/proxy;
  fastcgi_temp_path $work/nginx/tmp/fastcgi;
  uwsgi_temp_path $work/nginx/tmp/uwsgi;
  scgi_temp_path $work/nginx/tmp/scgi;
  types { application/json json; }
  server {
    listen 127.0.0.1:$nginx_port backlog=4096;
    root $work/root;
    location / { }
  }
}
CONF
pin "$server_cpus" nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" >"$work/nginx/start.out" 2>"$work/nginx/start.err" &
nginx_pid=$!
for _ in $(seq 100); do
  curl -fs -o /dev/null "http://127.0.0.1:$nginx_port/export/small.json" 2>/dev/null && break
  sleep 0.05
done
curl -fs -o /dev/null "http://127.0.0.1:$nginx_port/export/small.json" || { echo "nginx did not start:"; cat "$work/nginx/start.err"; exit 1; }
cmp -s <(curl -fs "${server_url}export/small.json") <(curl -fs "http://127.0.0.1:$nginx_port/export/small.json") ||
  { echo "the two servers answer different bytes"; exit 1; }

url_of() { if [ "$1" = nginx ]; then echo "http://127.0.0.1:$nginx_port/export/small.json"; else echo "${server_url}export/small.json"; fi; }
port_of() { if [ "$1" = nginx ]; then echo "$nginx_port"; else echo "$server_port"; fi; }

run_wrk() {  # name connections -> one line; requests/s also appended to $work/rps.<name>
  local out rps p50 p99 errors
  out="$(pin "$wrk_cpus" wrk -t"$threads" -c"$2" -d"$duration" --latency "$(url_of "$1")")"
  rps="$(awk '/^Requests\/sec/ {print $2}' <<<"$out")"
  p50="$(awk '/^ +50%/ {print $2}' <<<"$out")"
  p99="$(awk '/^ +99%/ {print $2}' <<<"$out")"
  errors="$(grep -E 'Non-2xx|Socket errors' <<<"$out" | tr -s ' ' || true)"
  echo "$rps" >>"$work/rps.$1"
  to_ms "$p99" >>"$work/p99.$1"
  printf '  %-15s %12s req/s   p50 %-8s p99 %-8s %s\n' "$1" "$rps" "$p50" "$p99" "${errors:-no errors, no timeouts}"
}
to_ms() {  # wrk's "1.23ms" / "456.00us" / "1.20s" -> milliseconds
  awk -v v="$1" 'BEGIN { n = v + 0; if (v ~ /us$/) n /= 1000; else if (v ~ /ms$/) n += 0; else if (v ~ /s$/) n *= 1000; print n }'
}
median() { sort -g "$1" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
compare() {  # part connections
  rm -f "$work"/rps.* "$work"/p99.*
  for round in $(seq "$rounds"); do
    for name in stylora-server nginx; do run_wrk "$name" "$2"; done
  done
  local ours theirs ours99 theirs99
  ours="$(median "$work/rps.stylora-server")"
  theirs="$(median "$work/rps.nginx")"
  ours99="$(median "$work/p99.stylora-server")"
  theirs99="$(median "$work/p99.nginx")"
  awk -v o="$ours" -v t="$theirs" -v o99="$ours99" -v t99="$theirs99" 'BEGIN {
    printf "  median of %s: stylora-server %.0f req/s, p99 %.2f ms; nginx %.0f req/s, p99 %.2f ms; throughput %.2f x nginx, p99 %.2f x nginx\n",
      "'"$rounds"' rounds", o, o99, t, t99, o / t, o99 / t99 }'
}

echo "small JSON file: $size bytes; stylora-server ${SERVER_ARGS:-(default flags)}; nginx with $nginx_workers workers"
echo "servers on CPUs ${server_cpus:-any}, wrk on CPUs ${wrk_cpus:-any}; load average $(cut -d' ' -f1-3 /proc/loadavg)"
case " $parts " in *" 1 "*)
  echo "1. wrk -t$threads -c$connections -d$duration, $rounds rounds each, alternating"
  compare 1 "$connections"
esac
case " $parts " in *" 2 "*)
  echo "2. wrk -t$threads -c$big_connections -d$duration, $rounds rounds each, alternating"
  compare 2 "$big_connections"
esac

case " $parts " in *" 3 "*)
echo "3. $slow_each slow clients of each kind held open, then curl GET (5 tries, seconds)"
for name in stylora-server nginx; do
  port="$(port_of "$name")"
  url="$(url_of "$name")"
  python3 - "$port" "$slow_each" "$work/slow.$name" <<'PY' &
import socket, sys, time
port, each, flag = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
def conn():
    s = socket.socket(); s.connect(("127.0.0.1", port)); return s
half = [conn() for _ in range(each)]
for s in half: s.send(b"GET /export/small.json HTTP/1.1\r\nHost: 127.0.0.1\r\n")
silent = [conn() for _ in range(each)]
trickle = [conn() for _ in range(each)]
for s in trickle: s.send(b"GET /export/small.json HTTP/1.1\r\n")
open(flag, "w").write("held\n")
# Bounded: one header line a second for eight seconds, then everyone leaves.
for i in range(8):
    time.sleep(1)
    for s in trickle:
        try: s.send(b"X-Trickle-%d: x\r\n" % i)
        except OSError: pass
held = 0
for s in half + silent + trickle:
    try:
        held += s.recv(1, socket.MSG_DONTWAIT) != b""
    except BlockingIOError:
        held += 1
    except OSError:
        pass
open(flag + ".held", "w").write("%d of %d still open at the end\n" % (held, 3 * each))
for s in half + silent + trickle: s.close()
PY
  slow_pid=$!
  for _ in $(seq 200); do [ -f "$work/slow.$name" ] && break; sleep 0.05; done
  sleep 0.5
  times=""
  for _ in 1 2 3 4 5; do
    t="$(curl -s -o /dev/null -m 10 -w '%{time_total}' "$url" || echo fail)"
    times="$times $t"
    sleep 0.3
  done
  wait "$slow_pid" || true
  printf '  %-15s %s   (slow clients: %s)\n' "$name" "$times" "$(cat "$work/slow.$name.held" 2>/dev/null || echo '?')"
done
esac

case " $parts " in *" 4 "*)
echo "4. stylora-server: 200 concurrent analytics uploads of 100 records each, then 50 sent again"
python3 - "$server_port" "$work/root/analytics/bench.jsonl" <<'PY'
import http.client, json, sys, threading
port, stored_path = int(sys.argv[1]), sys.argv[2]
def batch(b):
    return json.dumps([{"user_id": "u%d" % (b % 7), "seq": b * 100 + i, "event": "bench", "n": i} for i in range(100)])
results = {}
def send(b, key):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    c.request("POST", "/api/analytics?channel=bench", batch(b), {"Content-Type": "application/json"})
    r = c.getresponse(); results[key] = (r.status, json.loads(r.read() or b"{}")); c.close()
def wave(keys):
    ts = [threading.Thread(target=send, args=(b, k)) for b, k in keys]
    for t in ts: t.start()
    for t in ts: t.join()
wave([(b, ("first", b)) for b in range(200)])
wave([(b, ("again", b)) for b in range(0, 200, 4)])
ok = sum(1 for s, _ in results.values() if s == 200)
stored = {}
with open(stored_path) as f:
    for line in f:
        doc = json.loads(line)
        for rec in (doc if isinstance(doc, list) else [doc]):
            k = (rec["user_id"], rec["seq"]); stored[k] = stored.get(k, 0) + 1
expected = {("u%d" % (b % 7), b * 100 + i) for b in range(200) for i in range(100)}
dups = sum(r.get("duplicates", 0) for s, r in results.values())
print("  replies 200: %d of %d; records stored %d (distinct %d, expected %d); stored twice: %d; missing: %d; "
      "repeats dropped: %d" % (ok, len(results), sum(stored.values()), len(stored), len(expected),
                               sum(1 for v in stored.values() if v > 1), len(expected - set(stored)), dups))
PY
esac
