# shellcheck shell=bash
# The power-cut trial's songs, what each variant makes of them, and the moments of the cuts;
# sourced by scripts/power-cut-trial, which sets program.

# N as four big-endian bytes, as a VQF header holds its lengths.
be32() {
  printf "\\$(printf %03o $(($1 >> 24 & 255)))\\$(printf %03o $(($1 >> 16 & 255)))"
  printf "\\$(printf %03o $(($1 >> 8 & 255)))\\$(printf %03o $(($1 & 255)))"
}

# A VQF file: the 12-byte preamble, the header's size, COMM (stereo, 96 kbit/s, 44 kHz), NAME,
# then DATA and a stream of numbered lines naming the song, so that no two songs, and no two
# blocks of one, hold the same bytes.
make_song() {
  local file=$1 title=$2 stream_bytes=$3
  {
    printf 'TWIN97012000'
    be32 $((20 + 8 + ${#title}))
    printf 'COMM'
    be32 12 && be32 1 && be32 96 && be32 44
    printf 'NAME'
    be32 "${#title}"
    printf '%s' "$title"
    printf 'DATA'
    be32 "$stream_bytes"
    seq -f "$title, stream line %09.0f" 1 $((stream_bytes / 24 + 1))
  } >"$file"
  # The lines run past the stream's length, every one being longer than 24 bytes.
  truncate -s $((12 + 4 + 20 + 8 + ${#title} + 8 + stream_bytes)) "$file"
}

# N songs of 64 KiB to 1 MiB, named song01.vqf and on, titled "Night Train 01" and on.
make_songs() {
  local dir=$1 count=$2
  RANDOM=$3
  rm -rf "$dir" && mkdir -p "$dir"
  local number
  for ((number = 1; number <= count; number++)); do
    local name
    name=$(printf 'song%02d' "$number")
    make_song "$dir/$name.vqf" "Night Train $(printf %02d "$number")" $((65536 + (RANDOM * 32 % 983040)))
  done
}

# The variant's arguments to belvane-cli, one a line, run in the songs' folder; apply reads
# JSON_FILE.
variant_arguments() {
  case $1 in
    write) printf '%s\n' write -r '--title=Written in the power-cut trial' . ;;
    apply) printf '%s\n' apply "$2" ;;
    rename) printf '%s\n' rename -r '--to=%{title}' . ;;
  esac
}

# For apply: every song's object as show --json prints it, with a new title and comment.
make_apply_input() {
  (cd "$1" && "$program/belvane-cli" show --json -r .) |
    jq -c '.[] | .title = "Applied " + .title | .comment = "Set by apply in the power-cut trial"' >"$2"
}

# Runs the variant here on a copy of the songs and keeps in DIR/table, a line a song, tab
# between: its name and MD5, then its name and MD5 once the variant has reached it.
expect_variant() {
  local variant=$1 dir=$2
  rm -rf "$dir" && mkdir -p "$dir" && cp -r "$work/songs" "$dir/Music"
  make_apply_input "$dir/Music" "$dir/apply.json"
  local arguments
  mapfile -t arguments < <(variant_arguments "$variant" "$dir/apply.json")
  (cd "$dir/Music" && "$program/belvane-cli" "${arguments[@]}" >"$dir/output") ||
    { echo "power-cut-trial: $variant failed on this machine's own copy of the songs" >&2 && exit 2; }
  local song name md5
  for song in "$work/songs"/*.vqf; do
    name=${song##*/}
    md5=$(md5sum <"$song" | cut -c1-32)
    if [[ -e $dir/Music/$name ]]; then
      printf '%s\t%s\t%s\t%s\n' "$name" "$md5" "$name" "$(md5sum <"$dir/Music/$name" | cut -c1-32)"
    else
      printf '%s\t%s\t%s\t%s\n' "$name" "$md5" "$(renamed_to "$dir/Music" "$md5")" "$md5"
    fi
  done >"$dir/table"
  ! grep -q $'\t\t' "$dir/table" || exit 2
}

# The name in DIR of the file whose MD5 is MD5.
renamed_to() {
  local file
  for file in "$1"/*; do
    [[ $(md5sum <"$file" | cut -c1-32) == "$2" ]] && echo "${file##*/}" && return
  done
  echo "power-cut-trial: a renamed song was not found in $1" >&2 && exit 2
}

# A line a cut: its region, then "during" and the share of the uncut run's time, in
# thousandths, after which the power goes, or "after" and the milliseconds after the program
# exited. Every third cut is after.
plan_cuts() {
  local count=$1 cut
  RANDOM=$2
  for ((cut = 1; cut <= count; cut++)); do
    if ((cut % 3 == 0)); then
      echo "$cut after $(((RANDOM * 32768 + RANDOM) % 2000))"
    else
      echo "$cut during $((RANDOM % 1000))"
    fi
  done
}
