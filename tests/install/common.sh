# Shared by the install checks: a failed check is reported and counted, and the run goes on.
failures=0

check() { # DESCRIPTION COMMAND...
    local what=$1
    shift
    if ! "$@"; then
        echo "FAILED: $what" >&2
        failures=$((failures + 1))
    fi
}

# Every file and link below FOLDER as a path relative to it, sorted.
files_below() {
    (cd "$1" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
}

# The files an install puts under its prefix, sorted: those listed, and for each language of
# po/LINGUAS its catalogue and manual page.
expected_files() {
    local here language
    here=$(dirname "${BASH_SOURCE[0]}")
    {
        cat "$here/installed-files.txt"
        for language in $(sed 's/#.*//' "$here/../../po/LINGUAS"); do
            echo "share/locale/$language/LC_MESSAGES/kestrune.mo"
            echo "share/man/$language/man1/kestrune.1.gz"
        done
    } | LC_ALL=C sort
}

same_lists() { # WHAT EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        echo "$1 differ from the expected files:" >&2
        diff <(echo "$2") <(echo "$3") >&2
        return 1
    fi
}

# The value of KEY in the [Desktop Entry] group of a desktop file.
desktop_value() { # FILE KEY
    sed -n '/^\[Desktop Entry\]/,/^\[/{s/^'"$2"'=//p}' "$1"
}

not() { # COMMAND...
    ! "$@"
}
