# The Debian packages the build, the tests and the demo need.
KARDOVIA_PACKAGES=(
    cmake ninja-build g++ clang libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-declarative-dev libgl-dev pkg-config
    libqt6sql6-sqlite      # Qt Sql's SQLite driver: the Sql component's tests and the demo's database (qt6-base-dev brings Qt Sql's headers)
    qt6-declarative-private-dev  # the script host on the engine's private API, which the tests build too
    qt6-tools-dev          # Qt Designer's files: the Designer plugin and its tests
    qt6-l10n-tools         # lupdate and lrelease: the English translation and its check
    qt6-translations-l10n  # Qt's own Russian texts for the demo's file dialogs and buttons
    doxygen                # the API reference (the docs target), which the tests build
    fonts-dejavu-core
    libsqlite3-dev         # sqlite3.h: the SQL tests read SQLite's trace of the statements a model runs
    acl                    # setfacl: the tests give files access lists of named users and groups
    dpkg-dev file lintian  # the Debian packages: cpack's dpkg-shlibdeps, and their check
    postgresql             # the server the test command starts for the PostgreSQL tests
    libqt6sql6-psql        # Qt Sql's PostgreSQL driver (QPSQL), which those tests use
)

# Installs the missing packages when run as root; otherwise prints the command to run.
ensure_packages() {
    local missing=()
    local package
    for package in "${KARDOVIA_PACKAGES[@]}"; do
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
