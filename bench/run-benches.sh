#!/bin/bash
# Runs every bench of a Release build and prints their figures as one table.
#   bench/run-benches.sh [BUILD_FOLDER]     (default build-bench)
# KD_BENCH_IDLE_SECONDS (default 30) is how long each idle row watches; KD_BENCH_REPETITIONS
# overrides every bench's repetitions; both are for a quicker look. KD_BENCH_STALL_ONLY has
# bench_fnwizard run only its stall rows, =N only the row of N documents (to profile them).
# Each bench prints lines "FIGURE<TAB>name<TAB>measured<TAB>baseline<TAB>figure<TAB>goal<TAB>met?" (the
# figure is the one the goal names, judged as printed), and
# the rows that count their threads' work add "<TAB>by<TAB>counts measured<TAB>counts baseline<TAB>counts
# ratio"; "COUNTS<TAB>what" lines tell what the machine let them count. The counts are taken with
# perf_event_open on each thread (processor time by task-clock, which any user may count on their
# own threads; system calls by the raw_syscalls:sys_enter trace point, which needs a readable
# tracing folder: root, or a tracefs opened to the user; instructions by the processor's counters,
# which a virtual machine may lack). Where those counters are missing, the instructions are counted
# by valgrind's callgrind in a second run of the bench's cases (KD_BENCH_INSTRUCTIONS=0 leaves it out).
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-bench}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$build/bench/codec/bench_codec" | tee -a "$out"
"$build/bench/wire/bench_wire" | tee -a "$out"
"$build/bench/dfu/bench_dfu" | tee -a "$out"
"$build/bench/binaryjson/bench_binaryjson" | tee -a "$out"
QT_QPA_PLATFORM=offscreen "$build/bench/fnwizard/bench_fnwizard" | tee -a "$out"
QT_QPA_PLATFORM=offscreen "$build/bench/pages/bench_pages" | tee -a "$out"
# kassadesk after a damaged answer to a fiscal document: how soon the ФН is asked.
QT_QPA_PLATFORM=offscreen "$build/bench/fiscalcheck/bench_fiscalcheck" | tee -a "$out"
# kassadesk's fiscal document with its record written ahead: press to frame on a paced line.
QT_QPA_PLATFORM=offscreen "$build/bench/recordahead/bench_recordahead" | tee -a "$out"
bash "$here/tests/support/xvfb.sh" 1280x1024x24 "$build/bench/startup/bench_startup" | tee -a "$out"
# kassadesk's window thread after its first paint: the longest stretch between two turns of its loop.
bash "$here/tests/support/xvfb.sh" 1280x1024x24 "$build/bench/firstpaint/bench_firstpaint" | tee -a "$out"
# kassadesk over simulated USB: the register's loss told, its idle wake-ups.
bash "$here/tests/support/xvfb.sh" 1280x1024x24 "$build/bench/usblink/bench_usblink" | tee -a "$out"
echo
echo "Summary (medians of alternating repetitions, IQR = interquartile range). Each goal says what it guards"
echo "for a person, and the column \"figure\" is the one the goal names, judged as printed (met? NO when not):"
echo "- the links and page 20: \"share of one core\" = the processor time of the window's and the link's threads"
echo "  for a typical exchange (or document) over the time its bytes take on a 115,200-baud line, in % (told only:"
echo "  an absolute share judges the machine's load; the ratios to the floors decide);"
echo "  \"time above the line's own\" = the round trip (or document) less the bare client's on the same line"
echo "  and register, in ms (the median of paired differences; told, not judged, a document of a bulk read);"
echo "- start-up, memory, codec, DFU: measured / baseline; stalls: the longest stall / 100 ms; the ФН check after"
echo "  a damaged answer: the worst time from the answer to the check, in s; a document's record written ahead:"
echo "  press to frame over the same less the record's synced write, pair by pair; idle rows: wake-ups a second."
echo "- paced rows: the program's processor time over its floor's, pass by pair of passes: the floor is the bare"
echo "  client behind the two thread hops a link on its own thread makes, sleeping through a frame as the links do,"
echo "  its window thread woken once an exchange in one run of its event loop: what the design must spend;"
echo "- kassadesk's start: its main window painted over a bare window's whose widgets are raster ones too;"
echo "  after its first paint: the longest stretch of the window thread's processor time between two turns of"
echo "  its event loop until it is idle, in ms, beside a bare window's with the same splash and size."
echo "A row judged with its spread (\"figure IQR\" in its measured column: the interquartile range of its pairs' ratios"
echo "or of its passes' shares) says \"unsure\" instead of a verdict where that range crosses the bound."
echo "Rows whose goal is \"- (information ...)\" decide nothing: the floor against bare, the program against bare,"
echo "the unpaced link or page against the floor, with their counts, to find waste; their figure is the time (rate)"
echo "ratio, and \"by\" says which count would rank them. So do kassadesk's splash row (the time to its splash, the"
echo "first window it shows), its finished-drawing row, and its settled memory beside the bare window's"
echo "(bench/README.md tells where the difference goes)."
echo "Counts: a typical exchange (per document on bulk rows) of both threads, of the window's and of the link's"
echo "(or floor's): cpu = processor time (user and kernel), sys = system calls, ins = user-space instructions"
echo "(by callgrind: every thread of the process over a whole pass after a dump that ends the warm-up, less the"
echo "bare client's, which takes out a simulator that runs inside the bench), - = not counted here; typical ="
echo "the mean of the middle half of the cheaper half of the exchanges by cpu. The counting pass holds the"
echo "counted threads on one processor, at real-time priority where allowed."
grep '^FIGURE' "$out" | cut -f2- |
  awk -F'\t' 'BEGIN { printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", "row", "measured", "baseline",
                            "figure", "goal", "met?", "by", "counts, measured", "counts, baseline", "counts ratio";
                     printf "|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n", "---", "---", "---", "---:", "---", "---", "---",
                            "---", "---", "---" }
              { by = (NF >= 7) ? $7 : (($6 == "-") ? "-" : "time")
                m = (NF >= 8) ? $8 : "-"; b = (NF >= 9) ? $9 : "-"; r = (NF >= 10) ? $10 : "-"
                printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5, $6, by, m, b, r }'
grep '^COUNTS' "$out" | cut -f2- | sort -u | sed 's/^/Counted here: /'
unmet=$(grep '^FIGURE' "$out" | awk -F'\t' '$7 == "NO"' | wc -l)
unsure=$(grep '^FIGURE' "$out" | awk -F'\t' '$7 ~ /^unsure/' | wc -l)
echo
echo "Goals not met: $unmet"
echo "Rows whose spread crosses their bound (no verdict): $unsure"
