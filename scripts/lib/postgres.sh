# A PostgreSQL server of the test command's own, for the tests that need one.
#
# start_test_postgres FOLDER makes a new cluster in FOLDER/data (initdb), starts it on a free
# port with its unix socket in FOLDER and no TCP listener, and exports KARDOVIA_PG, the
# connection string the tests read. Run as root, the server runs as an unprivileged account
# (PostgreSQL refuses root): "postgres", which Debian's package makes, or "kardovia-pg", made
# here where there is none. Where no server can be started it says why and returns 1, leaving
# KARDOVIA_PG unset. stop_test_postgres stops it by the postmaster's pid, once; the caller
# traps EXIT so that every way out of the script stops it.

test_postgres_dir=""
test_postgres_temporary=""

# The folder of the newest installed server's programs (initdb, pg_ctl, postgres).
postgres_bin_dir() {
    local dir
    dir=$(find /usr/lib/postgresql -mindepth 2 -maxdepth 2 -name bin 2>/dev/null | sort -V | tail -n 1)
    if [ -n "$dir" ] && [ -x "$dir/initdb" ]; then
        echo "$dir"
    elif command -v initdb >/dev/null; then
        dirname "$(command -v initdb)"
    else
        return 1
    fi
}

# The account the server runs as when the script is root.
postgres_account() {
    local account
    for account in postgres kardovia-pg; do
        if id -u "$account" >/dev/null 2>&1; then
            echo "$account"
            return 0
        fi
    done
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin kardovia-pg >&2 || return 1
    echo kardovia-pg
}

# A port that no local TCP listener holds; the server listens on its socket alone, whose name
# carries the port, so this only keeps the number from being mistaken for another server's.
free_postgres_port() {
    local port hex
    for port in $(seq 55432 55631); do
        hex=$(printf ':%04X ' "$port")
        if ! cat /proc/net/tcp /proc/net/tcp6 2>/dev/null | awk '$4 == "0A" { print $2 " " }' | grep -q "$hex"; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

# Percent-encodes everything of a path but letters, digits, "/", "-", "_", "." and "~".
percent_encode() {
    local text=$1 out="" c i
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        case $c in
        [A-Za-z0-9/._~-]) out+=$c ;;
        *) out+=$(printf '%%%02X' "'$c") ;;
        esac
    done
    echo "$out"
}

# Stops the server whose data folder is $1 by the pid on the first line of its postmaster.pid:
# a fast shutdown (SIGINT), then SIGQUIT and SIGKILL if it lingers.
stop_postmaster_of() {
    local data=$1 pid signal tries
    [ -f "$data/postmaster.pid" ] || return 0
    pid=$(head -n 1 "$data/postmaster.pid")
    [[ $pid =~ ^[0-9]+$ ]] || return 0
    for signal in INT QUIT KILL; do
        kill -s "$signal" "$pid" 2>/dev/null || return 0
        for ((tries = 0; tries < 100; tries++)); do
            kill -0 "$pid" 2>/dev/null || return 0
            sleep 0.1
        done
    done
}

start_test_postgres() {
    local folder=$1 bin account="" port data socket as_user=()
    if ! bin=$(postgres_bin_dir); then
        echo "no PostgreSQL server programs (initdb) installed: the PostgreSQL tests have no server" >&2
        return 1
    fi
    mkdir -p "$folder"
    if [ "$(id -u)" -eq 0 ]; then
        account=$(postgres_account) || {
            echo "no unprivileged account to run PostgreSQL as: the PostgreSQL tests have no server" >&2
            return 1
        }
        as_user=(runuser -u "$account" --)
        # The account must reach the folder; where the build folder is closed to it (a home
        # folder of mode 700), the server lives in a temporary folder instead.
        if ! "${as_user[@]}" test -x "$folder"; then
            test_postgres_temporary=$(mktemp -d /tmp/kardovia-pg.XXXXXX)
            echo "the build folder is closed to $account: the server runs in $test_postgres_temporary"
            folder=$test_postgres_temporary
        fi
    fi
    data="$folder/data"
    socket="$folder/run"
    # A unix socket's path has room for about 107 bytes.
    if [ $((${#socket} + 20)) -gt 107 ]; then
        [ -n "$test_postgres_temporary" ] || test_postgres_temporary=$(mktemp -d /tmp/kardovia-pg.XXXXXX)
        socket="$test_postgres_temporary/run"
    fi

    # A server left running by a run that was killed holds the folder: it goes first.
    stop_postmaster_of "$data"
    rm -rf "$data" "$socket"
    mkdir -p "$data" "$socket"
    chmod 700 "$data" "$socket"
    if [ -n "$account" ]; then
        chown "$account:" "$data" "$socket"
        [ -z "$test_postgres_temporary" ] || chown "$account:" "$test_postgres_temporary"
    fi
    if ! port=$(free_postgres_port); then
        echo "no free port for PostgreSQL: the PostgreSQL tests have no server" >&2
        return 1
    fi

    # A throwaway cluster: no syncing to disk, trust on the socket alone, which only the
    # server's account and root can reach (the socket's folder is theirs, mode 700).
    if ! "${as_user[@]}" "$bin/initdb" -D "$data" -U kardovia --auth=trust --encoding=UTF8 \
        --locale=C.UTF-8 --no-sync --no-instructions >"$folder/initdb.log" 2>&1; then
        echo "initdb failed (see $folder/initdb.log): the PostgreSQL tests have no server" >&2
        return 1
    fi
    local quoted=${socket//\'/\'\'}
    cat >>"$data/postgresql.conf" <<EOF
# The test command's server
port = $port
listen_addresses = ''
unix_socket_directories = '$quoted'
max_connections = 200
fsync = off
synchronous_commit = off
full_page_writes = off
EOF
    test_postgres_dir=$data
    if ! "${as_user[@]}" "$bin/pg_ctl" -D "$data" -l "$data/server.log" -w -t 60 start >/dev/null; then
        echo "the PostgreSQL server did not start (see $data/server.log): the PostgreSQL tests have no server" >&2
        stop_test_postgres
        return 1
    fi
    export KARDOVIA_PG="postgresql://kardovia@:$port/postgres?host=$(percent_encode "$socket")"
    # The server is the command's own: the tests of a dropped connection may stop and start it.
    export KARDOVIA_PG_DATA=$data
    echo "PostgreSQL $("$bin/postgres" --version | awk '{print $3}') as ${account:-$(id -un)}, pid $(head -n 1 "$data/postmaster.pid"): $KARDOVIA_PG"
}

stop_test_postgres() {
    if [ -n "$test_postgres_dir" ]; then
        stop_postmaster_of "$test_postgres_dir"
        test_postgres_dir=""
    fi
    if [ -n "$test_postgres_temporary" ]; then
        rm -rf "$test_postgres_temporary"
        test_postgres_temporary=""
    fi
}
