# A private PostgreSQL cluster for a terminal script, sourced after lib.sh:
# its socket in its own folder, no TCP, removed with the script's own files
# at exit. Gives pg_bin, pg (the folder and socket directory), pg_start,
# pg_stop, and server USER for a conninfo to the class database.
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2> /dev/null | sort -V | tail -1)
[[ -x $pg_bin/initdb ]] || fail "the PostgreSQL server is not installed (scripts/setup.sh installs it)"
pg=$(mktemp -d "${TMPDIR:-/tmp}/morvane-pg.XXXXXX")
as_owner() {
  # The server refuses to run as root.
  if [[ $(id -u) == 0 ]]; then setpriv --reuid postgres --regid postgres --init-groups "$@"; else "$@"; fi
}
[[ $(id -u) == 0 ]] && chown postgres: "$pg"
pg_start() {
  as_owner "$pg_bin/pg_ctl" -D "$pg/data" -o "-k $pg -c listen_addresses='' -c fsync=off" -l "$pg/log" -w start \
    > /dev/null || fail "the server did not start: $(cat "$pg/log")"
}
pg_stop() { as_owner "$pg_bin/pg_ctl" -D "$pg/data" -m fast -w stop > /dev/null; }
trap 'pg_stop 2> /dev/null; rm -rf "$pg"; cleanup' EXIT
as_owner "$pg_bin/initdb" -D "$pg/data" --auth=trust -U admin --no-sync -E UTF8 --locale=C > "$pg/initdb.log" 2>&1 ||
  fail "initdb failed: $(cat "$pg/initdb.log")"
pg_start
server() { printf 'host=%s dbname=class user=%s' "$pg" "$1"; }
