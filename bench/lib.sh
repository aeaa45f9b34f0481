# Helpers for the bench/<program>.sh pieces (sourced; BUILD and WORK are set by bench/run).

# median_seconds N COMMAND...: the median wall time of N runs, in seconds.
median_seconds() {
    local runs="$1"
    shift
    local times=()
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s.%N)
        times+=("$(echo "$end - $start" | bc -l)")
    done
    printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

# peak_mib COMMAND...: the peak resident memory of one run, in MiB.
peak_mib() {
    /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1 | awk '{printf "%.1f\n", $1 / 1024}'
}

# report NAME OURS THEIRS TOOL PEAK: one line with the ratio.
report() {
    printf '%-28s %8.3f s   %-10s %8.3f s   ratio %5.2f   peak %6.1f MiB\n' \
        "$1" "$2" "$4" "$3" "$(echo "$2 / $3" | bc -l)" "$5"
}
export -f median_seconds peak_mib report
