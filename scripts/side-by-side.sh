#!/usr/bin/env bash
# Two builds of the tool (or of tavik-floor's list) at the same time, each on its own
# simulated repeater (full rate, one line a write) and its own Xvfb: what a change
# saves, measured while both meet the same state of the machine, which moves the
# figures of runs one after another by more than most changes do. The two swap their
# start order every round. Prints each round's ms of CPU per 1000 lines, B against A,
# and at the end the median and mean of the rounds.
#   bash scripts/side-by-side.sh BUILD_A BUILD_B [SECONDS] [ROUNDS] [tool|list]
#   (defaults: 60 s, 4 rounds, the tool). A build is a build folder made with
#   TAVIK_BUILD_TYPE=Release bash scripts/build.sh -DTAVIK_BUILD_TESTS=ON, e.g. of a
#   git worktree of the commit before.
set -euo pipefail
a="$(cd "$1" && pwd)" b="$(cd "$2" && pwd)"
seconds="${3:-60}" rounds="${4:-4}" what="${5:-tool}"
for build in "$a" "$b"; do
    [ -x "$build/tests/tavik-soak" ] && [ -x "$build/tests/tavik-floor" ] ||
        { echo "$build has no tavik-soak or tavik-floor: build it with -DTAVIK_BUILD_TESTS=ON" >&2; exit 2; }
done
work="$(mktemp -d /tmp/tavik-side.XXXXXX)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

# One program of one build: "$1" the build, "$2" its folder. Prints its figure.
one() {
    local build="$1" w="$2"
    mkdir -p "$w"
    "$build/src/sim/tavik-repeater-sim" --link "$w/tty" --full-rate --per-line --wait-for-command --seed 11 \
        > /dev/null 2> "$w/sim.log" &
    local sim=$!
    for _ in $(seq 50); do [ -e "$w/tty" ] && break; sleep 0.1; done
    if [ "$what" = list ]; then
        xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/tavik-floor" "$w/tty" "$seconds" list \
            > "$w/figures.txt" 2> "$w/figures.log" || true
    else
        xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/tavik-soak" "$w/tty" "$w/tool" "$seconds" log \
            > "$w/figures.txt" 2> "$w/figures.log" || true
    fi
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
    awk '$1 == "cpu_ms_per_1000_lines" {print $2}' "$w/figures.txt" > "$w/figure"
    # An inspector left without its chart measures less than the inspector open.
    if grep -q '^inspector_chart none' "$w/figures.txt"; then
        echo "warning: $build ran with the inspector open but no chart showing" >&2
    fi
}

echo "A: $a"
echo "B: $b"
for round in $(seq "$rounds"); do
    first="$a" second="$b"
    [ $((round % 2)) -eq 0 ] && first="$b" second="$a"
    one "$first" "$work/$round/first" &
    sleep 0.7 # xvfb-run -a picks its display one after the other
    one "$second" "$work/$round/second" &
    wait
    for side in first second; do
        [ -s "$work/$round/$side/figure" ] ||
            { echo "round $round: no figure from $([ "$side" = first ] && echo "$first" || echo "$second"):" >&2
              tail -n 5 "$work/$round/$side/figures.log" >&2; exit 1; }
    done
    fa="$(cat "$work/$round/first/figure")" fb="$(cat "$work/$round/second/figure")"
    [ "$first" = "$b" ] && { t="$fa"; fa="$fb"; fb="$t"; }
    awk -v r="$round" -v x="$fa" -v y="$fb" -v o="$([ "$first" = "$a" ] && echo A || echo B)" 'BEGIN{printf "round %d (%s first): A %.1f, B %.1f ms CPU per 1000 lines: B %+.1f ms (%+.1f %%)\n", r, o, x, y, y - x, 100 * (y / x - 1)}' |
        tee -a "$work/rounds"
done
# The program started second has come out cheaper in many series, by several per
# cent: the mean of the rounds, half of them in each order, sets that off. Each
# round's per cent (its last field) goes in with the program started first.
sed -E 's/^round [0-9]+ \(([AB]) first\).*\(([-+0-9.]+) %\)$/\1 \2/' "$work/rounds" | sort -k2 -g |
    awk '{ d[NR] = $2; s += $2; if ($1 == "A") { sa += $2; na++ } else { sb += $2; nb++ } }
         END { m = NR % 2 ? d[(NR + 1) / 2] : (d[NR / 2] + d[NR / 2 + 1]) / 2
               printf "B against A: median %+.1f %%, mean %+.1f %% (rounds with A first %+.1f %%, B first %+.1f %%)\n",
                      m, s / NR, na ? sa / na : 0, nb ? sb / nb : 0 }'
