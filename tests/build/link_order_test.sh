#!/bin/sh
# The functions of a link-order list that the static korva program contains lie together: nine
# in ten of them within a third of the program's code (in the default order they spread over
# half of it or more). A list from another build or compiler matches in part; one that matches
# fewer than 100 functions is stale and should be made again (tools/make_link_order.py).
set -eu
program="$1"
list="$2"
text=$(size -A -d "$program" | awk '$1 == ".text" { print $2 }')
# Addresses in decimal (--radix=d): awk reads them as numbers.
nm --defined-only --radix=d "$program" |
    awk 'NR == FNR { if ($1 !~ /^#/) { name = $1; sub(/^\.text\./, "", name); listed[name] = 1 }
                     next }
         ($2 ~ /^[tTwW]$/) && ($3 in listed) && !seen[$3]++ { print $1 + 0 }' "$list" - |
    sort -n |
    awk -v text="$text" '
        { address[++n] = $1 }
        END {
            if (n < 100) { printf "only %d listed functions in the program\n", n; exit 1 }
            k = int(n * 0.9)
            best = address[n] - address[1]
            for (i = 1; i + k - 1 <= n; i++)
                if (address[i + k - 1] - address[i] < best) best = address[i + k - 1] - address[i]
            printf "%d listed functions, nine in ten within %d bytes of %d\n", n, best, text
            if (best * 3 > text) exit 1
        }'
