# bash completion for brennvik-cli: its commands, each command's options,
# folders after -C and --directory, and the plan file of apply (or -, for
# standard input).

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

    # The command: the first word that is neither an option nor its value.
    local command= i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
        -C | --directory | --count | --from | --to | --run) i=$((i + 1)) ;;
        -C?*) ;;
        --) break ;;
        -* | =) ;;
        *) command=${COMP_WORDS[i]}; break ;;
        esac
    done
    local options="-C --directory --help --version"
    case $command in
    copy) options+=" --count --dry-run -n" ;;
    apply)
        options+=" --dry-run -n -"
        if [[ $cur != -* ]]; then
            compopt -o filenames 2>/dev/null || true
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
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
