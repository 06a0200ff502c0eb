# Bash completion for belvane-cli: its subcommands, each one's options, the values an option
# takes from a fixed list, and files where files go.

_belvane_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    local subcommands="show write apply rename help"
    local keys="title author copyright comment filename album track genre arranger band conductor
        publisher composer note producer personnel remixer singer words"

    # The subcommand is the first word that is not an option.
    local i subcommand=""
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} != -* ]]; then
            subcommand=${words[i]}
            break
        fi
    done
    if [[ -z $subcommand ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--help --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$subcommands" -- "$cur"))
        fi
        return
    fi

    # After "--" every word is a file.
    local ended=""
    for ((i = i + 1; i < cword; i++)); do
        [[ ${words[i]} == -- ]] && ended=yes
    done

    if [[ -z $ended ]]; then
        case $prev in
            --files-from)
                _filedir
                return
                ;;
            --drop)
                COMPREPLY=($(compgen -W "$keys" -- "$cur"))
                return
                ;;
            --header-ptr)
                COMPREPLY=($(compgen -W "default COMM NAME AUTH (c) COMT DATA" -- "$cur"))
                return
                ;;
            --format | --to | --from-name | --wait)
                return
                ;;
        esac
        # A tag's text is the user's own.
        if [[ $prev == --* && " $keys " == *" ${prev#--} "* && $subcommand == write ]]; then
            return
        fi
    fi

    # How show, write and rename are told their files, and what every writer takes.
    local naming="-r --recursive --files-from= -0 --null"
    local writing="--dry-run -q --quiet --wait="
    local options=""
    case $subcommand in
        show)
            options="-h --help $naming --json --jsonl --csv --format="
            ;;
        write)
            local key
            for key in $keys; do
                options+=" --$key="
            done
            options+=" -h --help --drop= --drop-filename --header-ptr= --from-name= --keep-mtime $writing $naming"
            ;;
        apply)
            options="-h --help --keep-mtime --csv $writing"
            ;;
        rename)
            options="-h --help --to= $writing $naming"
            ;;
        help)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "-h --help" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "$subcommands" -- "$cur"))
            fi
            return
            ;;
        *)
            return
            ;;
    esac

    if [[ -z $ended && $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    if [[ $subcommand == apply ]]; then
        _filedir 'json|csv'
    else
        _filedir '[vV][qQ][fF]'
    fi
} &&
    complete -F _belvane_cli belvane-cli

# ex: filetype=sh
