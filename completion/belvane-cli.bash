# Bash completion for belvane-cli: its subcommands, each one's options, the values an option
# takes from a fixed list, the keys of its templates and lists, and files where files go.

# The word being completed as the shell will read it, its backslashes and quotes taken away,
# without running anything it holds.
_belvane_cli_dequoted()
{
    local word=$1 out="" quote="" c
    local -i k
    for ((k = 0; k < ${#word}; k++)); do
        c=${word:k:1}
        if [[ -n $quote ]]; then
            if [[ $c == "$quote" ]]; then
                quote=""
            elif [[ $quote == '"' && $c == '\' ]]; then
                ((++k))
                out+=${word:k:1}
            else
                out+=$c
            fi
        elif [[ $c == "'" || $c == '"' ]]; then
            quote=$c
        elif [[ $c == '\' ]]; then
            ((++k))
            out+=${word:k:1}
        else
            out+=$c
        fi
    done
    printf '%s' "$out"
}

# The folders, and the files whose names match the glob $1 (all without one), that the word
# being completed begins. bash-completion 2.11's `_filedir EXT` offers nothing inside a folder
# whose name holds a space ("My\ Music/"), so the word is dequoted here and handed to compgen
# as it stands.
_belvane_cli_files()
{
    local word
    word=$(_belvane_cli_dequoted "$cur")
    local -a found files
    mapfile -t found < <(compgen -d -- "$word")
    if [[ -n ${1-} ]]; then
        mapfile -t files < <(compgen -f -X "!$1" -- "$word")
    else
        mapfile -t files < <(compgen -f -- "$word")
    fi
    mapfile -t COMPREPLY < <(printf '%s\n' "${found[@]}" "${files[@]}" | LC_ALL=C sort -u | grep -v '^$')
    compopt -o filenames
}

# Each of the words $2 with $1 before it and $3 after it, where that begins with the word
# being completed.
_belvane_cli_offer()
{
    local word
    COMPREPLY=()
    for word in $2; do
        [[ "$1$word$3" == "$cur"* ]] && COMPREPLY+=("$1$word$3")
    done
    compopt -o nospace
}

# `%{key}` for each of the keys $1, after what the template before the last `%{` holds.
_belvane_cli_placeholders()
{
    local before=$cur
    [[ $cur == *'%{'* ]] && before=${cur%'%{'*}
    _belvane_cli_offer "$before%{" "$1" "}"
}

# Each of the keys $1 after the list's last comma.
_belvane_cli_key_list()
{
    local before=""
    [[ $cur == *,* ]] && before=${cur%,*},
    _belvane_cli_offer "$before" "$1" ""
}

_belvane_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    local subcommands="show write apply rename help"
    local tags="title author copyright comment filename album track genre arranger band conductor
        publisher composer note producer personnel remixer singer words"
    # Every key show prints, in its order.
    local keys="file file_base64 title author copyright comment filename has_file_chunk album track genre
        arranger band conductor publisher composer note producer personnel remixer singer words
        header_ptr version channels bitrate_kbps kbps_per_channel sample_rate duration chunks chunks_cut
        error"
    local vqf='*.[vV][qQ][fF]'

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
                _belvane_cli_files
                return
                ;;
            --tags-from)
                _belvane_cli_files "$vqf"
                return
                ;;
            --drop)
                COMPREPLY=($(compgen -W "$tags" -- "$cur"))
                return
                ;;
            --header-ptr)
                COMPREPLY=($(compgen -W "default COMM NAME AUTH (c) COMT DATA" -- "$cur"))
                return
                ;;
            --format)
                _belvane_cli_placeholders "$keys"
                return
                ;;
            --to | --from-name)
                _belvane_cli_placeholders "$tags"
                return
                ;;
            --keys)
                if [[ $subcommand == write ]]; then
                    _belvane_cli_key_list "$tags header_ptr"
                else
                    _belvane_cli_key_list "$keys"
                fi
                return
                ;;
            --wait | --if | --jobs)
                return
                ;;
        esac
        # A tag's text is the user's own.
        if [[ $prev == --* && " $tags " == *" ${prev#--} "* && $subcommand == write ]]; then
            return
        fi
    fi

    # How show, write and rename are told their files, and what every writer takes.
    local naming="-r --recursive --files-from= -0 --null"
    local writing="--dry-run -q --quiet --wait= --jobs= --if="
    local options=""
    case $subcommand in
        show)
            options="-h --help $naming --json --jsonl --csv --table --keys= --format= --if= --jobs="
            ;;
        write)
            local tag
            for tag in $tags; do
                options+=" --$tag="
            done
            options+=" -h --help --drop= --drop-filename --header-ptr= --from-name= --expand --tags-from= --keys="
            options+=" --keep-mtime $writing $naming"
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
        _belvane_cli_files '*.@([jJ][sS][oO][nN]|[cC][sS][vV])'
    else
        _belvane_cli_files "$vqf"
    fi
} &&
    complete -F _belvane_cli belvane-cli

# ex: filetype=sh
