# The Debian packages the demo needs to build and run (scripts/demo), and the rest that the
# tests, the benchmarks, the reference and the Debian packages need besides (scripts/test).
KARDOVIA_DEMO_PACKAGES=(
    cmake ninja-build g++
    qt6-base-dev qt6-declarative-dev libgl-dev  # Qt Widgets, Qt Sql's headers, Qt Qml for the script host
    libqt6sql6-sqlite      # Qt Sql's SQLite driver: the demo's database tab
    libqt6sql6-psql        # Qt Sql's PostgreSQL driver (QPSQL): the demo's --db postgresql://...
    qt6-tools-dev          # Qt's LinguistTools CMake package (and Designer's files, for the plugin)
    qt6-l10n-tools         # lrelease: the English translation the build makes
    qt6-translations-l10n  # Qt's own Russian texts for the demo's file dialogs and buttons
    fonts-dejavu-core
)
KARDOVIA_TEST_PACKAGES=(
    clang libclang-rt-14-dev  # the fuzzers
    libgtest-dev libgmock-dev libbenchmark-dev pkg-config
    libpq-dev              # libpq-fe.h: the table file into and out of PostgreSQL through COPY
    qt6-declarative-private-dev  # the script host on the engine's private API, which the tests build too
    doxygen                # the API reference (the docs target), which the tests build
    libsqlite3-dev         # sqlite3.h: the SQL tests read SQLite's trace of the statements a model runs
    sqlite3                # the other desk of the live-change tests, a command-line client
    acl                    # setfacl: the tests give files access lists of named users and groups
    dpkg-dev file lintian  # the Debian packages: cpack's dpkg-shlibdeps, and their check
    postgresql             # the server the test command starts for the PostgreSQL tests
)

# ensure_packages [NAME...]: installs those of the packages named that are missing when run as
# root; otherwise prints the command to run.
ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "installing: ${missing[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    else
        echo "missing packages; run:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        return 1
    fi
}
