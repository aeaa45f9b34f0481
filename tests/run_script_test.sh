#!/bin/sh
# ./run with a name that is none of the five programs: status 2, the five named, and nothing
# installed or built (the two lines of the refusal are all it prints).
root="$1"
output="$("$root/run" klangschaufel film.reu 2>&1)"
status=$?
fail() {
    echo "$1"
    echo "$output"
    exit 1
}
[ "$status" -eq 2 ] || fail "status $status, not 2"
[ "$(printf '%s\n' "$output" | wc -l)" -eq 2 ] || fail "more than the refusal was printed"
for program in Klangschaufel Klangtauscher Kappmesser Zeilgraf Fotoschaufel; do
    printf '%s\n' "$output" | grep -q "$program" || fail "$program is not named"
done
printf '%s\n' "$output" | grep -q "'klangschaufel' is none of the five programs" || fail "the name is not refused"
