# bash completion for brennvik-cli: its commands, each command's options,
# folders after -C and --directory, and the plan file of apply (or -, for
# standard input), inside the -C folder, where the plan is read.

_brennvik_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    # "--directory=DIR" reaches here as "--directory" "=" "DIR".
    if [[ $prev == = && ${COMP_WORDS[COMP_CWORD - 2]} == --directory ]]; then
        prev=--directory
    elif [[ $cur == = && $prev == --directory ]]; then
        cur=
    fi
    case $prev in
    -C | --directory)
        compopt -o filenames 2>/dev/null || true
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return ;;
    --count | --from | --to | --run)
        return ;;
    esac

    # The command: the first word that is neither an option nor its value;
    # and the folder the command works in, wherever it is given.
    local command= folder= i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
        -C | --directory)
            if [[ ${COMP_WORDS[i + 1]} == = ]]; then
                i=$((i + 1))
            fi
            folder=${COMP_WORDS[i + 1]}
            i=$((i + 1)) ;;
        --count | --from | --to | --run) i=$((i + 1)) ;;
        -C?*) folder=${COMP_WORDS[i]#-C} ;;
        --) break ;;
        -* | =) ;;
        *) [[ -z $command ]] && command=${COMP_WORDS[i]} ;;
        esac
    done
    local options="-C --directory --help --version"
    case $command in
    copy) options+=" --count --dry-run -n" ;;
    apply)
        options+=" --dry-run -n -"
        if [[ $cur != -* ]]; then
            compopt -o filenames 2>/dev/null || true
            if [[ -z $folder || $cur == /* ]]; then
                mapfile -t COMPREPLY < <(compgen -f -- "$cur")
                return
            fi
            # Names inside the folder: a folder among them gets its "/"
            # here, as bash would look for it in the current one.
            folder=${folder/#\~/$HOME}
            local name
            COMPREPLY=()
            while IFS= read -r name; do
                if [[ -d $folder/$name ]]; then
                    COMPREPLY+=("$name/")
                    compopt -o nospace 2>/dev/null || true
                else
                    COMPREPLY+=("$name")
                fi
            done < <(cd -- "$folder" 2>/dev/null && compgen -f -- "$cur")
            return
        fi ;;
    free) options+=" --from --count --run" ;;
    map) options+=" --from --to --ascii" ;;
    undo) options+=" --dry-run -n --forget" ;;
    status | history) ;;
    "")
        if [[ $cur != -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "copy apply undo history status free map" -- "$cur")
            return
        fi ;;
    esac
    [[ $cur == -* ]] && mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return 0
}
complete -F _brennvik_cli brennvik-cli
