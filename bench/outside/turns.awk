# The main thread's turns in a `perf script -F tid,time,event,trace --ns` of its poll and ppoll
# calls, its switches and its wake-ups, for measure-program. A turn runs from the event loop's poll
# returning to its next entry. The event loop polls all its sources at once (the display, the bus,
# its wake-up and timer descriptors: more than one); a poll of a single descriptor without a time
# limit is a wait inside the turn (the X library waiting for the server's reply) and ends no turn.
# Inside a turn the thread slept from each switch out while not runnable (prev_state other than R)
# until it was woken (or, without a wake-up seen, switched in), inside such waits too.
# Input: first the windows ("name start_us end_us" on the monotonic clock: a Check Now's number or
# an interaction's name), then the trace; `main` is the main thread's id. Output per window: its
# name, longest turn (ms), most slept in one turn (ms), turns that slept over 1 ms, turns. With
# `list` set to a number of milliseconds, each window's turns longer than that come first, one a
# line: "turn NAME START END MS SLEPT_MS", times in seconds on the monotonic clock.

function close_turn(end,    length_s, c) {
    length_s = end - turn_start
    for (c in window_start) {
        if (turn_start >= window_start[c] && turn_start <= window_end[c]) {
            if (list != "" && length_s * 1e3 > list + 0) {
                printf "turn %s %.6f %.6f %.3f %.3f\n", c, turn_start, end, length_s * 1e3,
                    slept * 1e3
            }
            turns[c]++
            if (length_s > longest[c]) longest[c] = length_s
            if (slept > most_slept[c]) most_slept[c] = slept
            if (slept > 0.001) sleepers[c]++
        }
    }
}

function field(name,    found) {
    if (match($0, " " name "=[^ ]+")) {
        found = substr($0, RSTART + length(name) + 2, RLENGTH - length(name) - 2)
        return found
    }
    return ""
}

FNR == NR {
    window_start[$1] = $2 / 1e6
    window_end[$1] = $3 / 1e6
    next
}

{
    tid = $1
    time = $2
    sub(/:$/, "", time)
    time += 0
    event = $3
}

event ~ /^syscalls:sys_enter_p?poll:$/ && tid == main {
    loop_poll = $0 !~ / nfds: 0x0*1,/
    if (loop_poll && in_turn) close_turn(time)
    if (loop_poll) in_turn = 0
    next
}

event ~ /^syscalls:sys_exit_p?poll:$/ && tid == main && loop_poll {
    in_turn = 1
    turn_start = time
    slept = 0
    off = ""
    next
}

event == "sched:sched_switch:" {
    if (field("prev_pid") == main && field("prev_state") !~ /^R/ && in_turn) {
        off = time
    } else if (field("next_pid") == main && off != "") {
        slept += time - off
        off = ""
    }
    next
}

event == "sched:sched_wakeup:" && field("pid") == main && off != "" {
    slept += time - off
    off = ""
}

END {
    for (c in window_start) {
        printf "%s %.3f %.3f %d %d\n", c, longest[c] * 1e3, most_slept[c] * 1e3, sleepers[c],
            turns[c]
    }
}
