#!/usr/bin/env bash
# Checks korvelinctl's bash completion against the built program: the next words it offers after
# typical beginnings of a command line. bash-completion's helpers are stood in for.
#   completion_test.sh COMPLETION_FILE KORVELINCTL
set -uo pipefail
completion="$1" program="$2"

_init_completion() {
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
    cur=${words[cword]}
    prev=${words[cword - 1]}
}
_filedir() { COMPREPLY=(FILE); }
complete() { :; }
# shellcheck source=/dev/null
source "$completion"

failures=0
expect() {
    local want="$1"
    shift
    COMP_WORDS=("$program" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _korvelinctl
    local got="${COMPREPLY[*]}"
    if [ "$got" != "$want" ]; then
        echo "FAIL: [$*] offers '$got', expected '$want'" >&2
        failures=$((failures + 1))
    fi
}

expect "gamemode key light macro profile scheme status" ""
expect "profile" pro
expect "export import list select" profile ""
expect "apply export import list" scheme ""
expect "off on" gamemode ""
expect "reset set" --virtual-keyboard key ""
expect "reset set" --report-log /tmp/log key ""
expect "FILE" --report-log ""
expect "up down left right" light effect Static --direction ""
expect "fn top" key set a b --layer ""
expect "" key set ""
[ "$failures" -eq 0 ]
