#!/bin/bash
# The core's folders form layers that include only downwards: a file may include its own folder or
# a lower layer, never a higher one or a sibling, and the core never includes the programs above
# it. No two files include each other. Prints every offence; exits 1 when there is one.
set -u
src=${1:?usage: check-layers.sh SRC_DIR}
declare -A rank=([basics]=0 [strings]=1 [database]=2 [wizard]=3 [gathering]=4 [output]=5 [catalogue]=5
                 [install]=5 [run]=6)
status=0
for dir in "$src"/core/*/; do
    folder=$(basename "$dir")
    if [[ -z ${rank[$folder]+x} ]]; then
        echo "core/$folder has no place among the layers"
        status=1
        continue
    fi
    while IFS=: read -r file line included; do
        target=${included#core/}
        target=${target%%/*}
        if [[ $included != core/* ]]; then
            echo "${file#"$src"/}:$line: the core includes $included"
            status=1
        elif [[ $target != "$folder" && ( -z ${rank[$target]+x} || ${rank[$target]} -ge ${rank[$folder]} ) ]]; then
            echo "${file#"$src"/}:$line: core/$folder includes $included, which is not below it"
            status=1
        fi
    done < <(grep -rnoE '#include "[a-z]+/[^"]+"' "$dir" | sed -E 's/#include "([^"]+)"/\1/')
done
# Two files that include each other.
while IFS=' ' read -r file included; do
    back=$(grep -l "#include \"${file#"$src"/}\"" "$src/$included" 2>/dev/null)
    if [[ -n $back ]]; then
        echo "${file#"$src"/} and $included include each other"
        status=1
    fi
done < <(grep -rnoE '#include "[a-z]+/[^"]+"' "$src" | sed -E 's/^([^:]+):[0-9]+:#include "([^"]+)"/\1 \2/')
exit $status
