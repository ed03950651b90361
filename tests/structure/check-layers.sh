#!/bin/bash
# The core's folders form layers that include only downwards: a file may include its own folder or
# a lower layer, never a higher one or a sibling, and the core never includes the programs above
# it. No two files include each other. Prints every offence; exits 1 when there is one.
# One grep reads every include; the rest is done in the shell.
set -u
src=${1:?usage: check-layers.sh SRC_DIR}
declare -A rank=([basics]=0 [strings]=1 [database]=2 [demo]=3 [wizard]=3 [job]=3 [gathering]=4 [output]=5 [catalogue]=5
                 [install]=5 [publish]=5 [run]=6)
status=0
for dir in "$src"/core/*/; do
    folder=$(basename "$dir")
    if [[ -z ${rank[$folder]+x} ]]; then
        echo "core/$folder has no place among the layers"
        status=1
    fi
done

declare -A edge=()
includes=()
while IFS= read -r hit; do
    includes+=("$hit")
    file=${hit%%:*}
    included=${hit##*:#include \"}
    included=${included%\"}
    edge["${file#"$src"/} $included"]=1
done < <(grep -rnoE '#include "[a-z]+/[^"]+"' "$src")

for hit in "${includes[@]}"; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    included=${hit##*:#include \"}
    included=${included%\"}
    relative=${file#"$src"/}
    if [[ $relative == core/* ]]; then
        folder=${relative#core/}
        folder=${folder%%/*}
        if [[ -n ${rank[$folder]+x} ]]; then
            target=${included#core/}
            target=${target%%/*}
            if [[ $included != core/* ]]; then
                echo "$relative:$line: the core includes $included"
                status=1
            elif [[ $target != "$folder" && ( -z ${rank[$target]+x} || ${rank[$target]} -ge ${rank[$folder]} ) ]]; then
                echo "$relative:$line: core/$folder includes $included, which is not below it"
                status=1
            fi
        fi
    fi
    if [[ -n ${edge["$included $relative"]+x} ]]; then
        echo "$relative and $included include each other"
        status=1
    fi
done
exit $status
