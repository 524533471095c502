#!/bin/sh
# The static korva program is linked with the code of a run side by side: the functions of
# tools/section-order.txt that the program contains lie in the order of the list, and there are
# enough of them for the order to mean something (a list from another build or compiler matches in
# part; one that matches almost nothing is stale and should be made again).
set -eu
program="$1"
order="$2"
nm --defined-only "$program" | awk -v order="$order" '
    NR == FNR { if (!($3 in address)) address[$3] = $1; next }
    /^\.text\./ {
        name = substr($0, 7)
        if (!(name in address)) next
        found++
        # nm writes addresses as zero-padded hexadecimal of one width: as strings (the "" makes
        # them strings: 00000000006036e0 would read as a number) they compare as the addresses.
        if (found > 1 && address[name] "" <= last "") {
            printf "%s lies before the section listed ahead of it\n", name
            bad++
        }
        last = address[name]
    }
    END {
        if (found < 100) { printf "only %d listed functions found in the program\n", found; exit 1 }
        if (bad) exit 1
        printf "%d listed functions in order\n", found
    }' - "$order"
