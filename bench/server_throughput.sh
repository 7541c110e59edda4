#!/usr/bin/env bash
# Throughput of stylora-server for one small JSON data file on loopback, side by side with nginx
# serving the same folder. Both listen on 127.0.0.1 only and are stopped at the end.
#   bench/server_throughput.sh [BUILD_DIR]
# Env: DURATION (default 5s), CONNECTIONS (32), THREADS (wrk threads, 2), NGINX_WORKERS (2),
# SERVER_ARGS (extra stylora-server flags, e.g. "--threads 16").
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
server="$build/stylora-server"
duration="${DURATION:-5s}"
connections="${CONNECTIONS:-32}"
threads="${THREADS:-2}"
nginx_workers="${NGINX_WORKERS:-2}"

for tool in wrk nginx; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (apt-get install ${tool/nginx/nginx-light})"; exit 1; }
done
[ -x "$server" ] || { echo "build stylora-server first: $server"; exit 1; }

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
size=$(stat -c %s "$work/root/export/small.json")
# nginx started by root serves from unprivileged workers: they must be able to read the folder.
chmod -R a+rX "$work"

free_port() {
  if command -v python3 >/dev/null; then
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
  else
    echo $((20000 + RANDOM % 30000))
  fi
}

"$server" --root "$work/root" --host 127.0.0.1 --port 0 ${SERVER_ARGS:-} >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
server_url=""
for _ in $(seq 100); do
  server_url="$(grep -o 'http://[^ ]*/' "$work/server.out" 2>/dev/null | head -n 1 || true)"
  [ -n "$server_url" ] && break
  sleep 0.05
done
[ -n "$server_url" ] || { echo "stylora-server did not start:"; cat "$work/server.err"; exit 1; }

nginx_port="$(free_port)"
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes $nginx_workers;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/nginx/tmp/body;
  proxy_temp_path $work/nginx/tmp/proxy;
  fastcgi_temp_path $work/nginx/tmp/fastcgi;
  uwsgi_temp_path $work/nginx/tmp/uwsgi;
  scgi_temp_path $work/nginx/tmp/scgi;
  types { application/json json; }
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/root;
    location / { }
  }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" 2>"$work/nginx/start.err" &
nginx_pid=$!
for _ in $(seq 100); do
  curl -fs -o /dev/null "http://127.0.0.1:$nginx_port/export/small.json" 2>/dev/null && break
  sleep 0.05
done
curl -fs -o /dev/null "http://127.0.0.1:$nginx_port/export/small.json" || { echo "nginx did not start:"; cat "$work/nginx/start.err"; exit 1; }
cmp -s <(curl -fs "${server_url}export/small.json") <(curl -fs "http://127.0.0.1:$nginx_port/export/small.json") ||
  { echo "the two servers answer different bytes"; exit 1; }

echo "small JSON file: $size bytes; wrk -t$threads -c$connections -d$duration; nginx with $nginx_workers workers"
for name in stylora-server nginx; do
  if [ "$name" = nginx ]; then url="http://127.0.0.1:$nginx_port/export/small.json"; else url="${server_url}export/small.json"; fi
  out="$(wrk -t"$threads" -c"$connections" -d"$duration" --latency "$url")"
  rps="$(awk '/^Requests\/sec/ {print $2}' <<<"$out")"
  lat="$(awk '/^ +Latency +[0-9]/ {print $2" avg, "$3" stdev, "$4" max"}' <<<"$out")"
  p50="$(awk '/^ +50%/ {print $2}' <<<"$out")"
  p99="$(awk '/^ +99%/ {print $2}' <<<"$out")"
  errors="$(grep -E 'Non-2xx|Socket errors' <<<"$out" || true)"
  printf '%-15s %12s req/s   latency %s   p50 %s  p99 %s %s\n' "$name" "$rps" "$lat" "$p50" "$p99" "${errors:+ ($errors)}"
done
