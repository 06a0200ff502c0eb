# Compares what one variant on one file system left after its cuts with what each song must
# be, and prints the trial's line for them. Read in order: the expected table (a line a song,
# tab between: name, MD5, name and MD5 once written or renamed), the run VM's console, the check
# VM's console. Set variant, fs, leftovers (the file of names the next run recognises) and
# faults (where each song lost or left stale is told); with header=1 it prints the table's
# head alone. Exits 1 when a song was lost, left stale or a file left that no run recognises,
# 2 when the trial's own steps failed.

function row(variant, fs, cuts, files, done, lost, neither, zero, old, new, twice, stale, repaired, left, unknown, fsck) {
  printf "%-7s %-10s %5s %6s %6s %5s %8s %5s %6s %6s %6s %6s %9s %8s %8s %9s\n", variant, fs, cuts,
    files, done, lost, neither, zero, old, new, twice, stale, repaired, left, unknown, fsck
}

# A shell pattern of the leftovers file as an anchored regular expression.
function pattern_regex(pattern, regex, i, c) {
  regex = "^"
  for (i = 1; i <= length(pattern); i++) {
    c = substr(pattern, i, 1)
    if (c == "*") regex = regex ".*"
    else if (c == "?") regex = regex "."
    else if (index("\\^$.[]|()+{}", c)) regex = regex "\\" c
    else regex = regex c
  }
  return regex "$"
}

function recognised(name, i) {
  for (i = 1; i <= patterns; i++) if (name ~ regexes[i]) return 1
  return 0
}

# The text after the first N space-separated fields of the line.
function after_fields(line, n, i) {
  for (i = 1; i <= n; i++) sub(/^[^ ]+ /, "", line)
  return line
}

function trouble(message) {
  print "power-cut-trial: " variant " on " fs ": " message > "/dev/stderr"
  broken = 1
}

BEGIN {
  FS = "\t"
  if (header) {
    row("variant", "fs", "cuts", "files", "done", "lost", "neither", "zero", "old", "new", "twice", "stale", "repaired", "leftover", "unknown", "recovered")
    exit
  }
  while ((getline line < leftovers) > 0) {
    if (line ~ /^#/ || line == "") continue
    regexes[++patterns] = pattern_regex(line)
  }
}

FNR == 1 { part++ }
{ sub(/\r$/, "") }

part == 1 {
  songs++
  old_name[songs] = $1; old_md5[songs] = $2; new_name[songs] = $3; new_md5[songs] = $4
  song_name[$1] = 1; song_name[$3] = 1
  next
}

# The run's console: how each cut went and what the program had said by then.
part == 2 && /^trial: / {
  split($0, word, " ")
  if (word[2] == "calibrated" && word[4] != "status=0") trouble("the run without a cut failed (" word[4] ")")
  if (word[2] == "cut") {
    cut_count++
    region = word[3]
    cut_kind[region] = word[5] " ms " (word[4] == "during" ? "into the run" : "after it exited")
    if (word[6] == "exited=yes" && word[7] == "status=0") finished[region] = 1
  }
  if (word[2] == "report" && (word[4] == "written" || word[4] == "renamed")) {
    told = after_fields($0, 4)
    sub(/ -> .*/, "", told)
    sub(/^\.\//, "", told)
    reported[word[3], told] = 1
  }
  if (word[2] == "error") trouble($0)
  if (word[2] == "done") run_done = 1
  next
}

# The check's console: fsck's verdict and every file each region holds.
part == 3 && /^trial: / {
  split($0, word, " ")
  if (word[2] == "fsck" && word[4] != 0) repaired++
  if (word[2] == "fsck" && word[4] >= 4) trouble("fsck could not repair region " word[3] " (" word[4] ")")
  if (word[2] == "unmountable") trouble("region " word[3] " could not be mounted after fsck")
  if (word[2] == "file") {
    name = after_fields($0, 5)
    size[word[3], name] = word[4]
    md5[word[3], name] = word[5]
    names[word[3]] = names[word[3]] "\n" name
  }
  if (word[2] == "error") trouble($0)
  if (word[2] == "done") check_done = 1
}

# The song's outcome in the region: "twice" (whole under both names), "new", "old", "neither"
# (a file at one of its names, holding neither version whole) or "missing".
function outcome_of(region, s, at_old, at_new, old_whole, new_whole) {
  at_old = (region SUBSEP "Music/" old_name[s]) in md5
  at_new = (region SUBSEP "Music/" new_name[s]) in md5
  if ((at_old && size[region, "Music/" old_name[s]] == 0) || (at_new && size[region, "Music/" new_name[s]] == 0)) zero++
  old_whole = at_old && md5[region, "Music/" old_name[s]] == old_md5[s]
  new_whole = at_new && md5[region, "Music/" new_name[s]] == new_md5[s]
  if (old_whole && new_whole && old_name[s] != new_name[s]) return "twice"
  if (new_whole) return "new"
  if (old_whole) return "old"
  return at_old || at_new ? "neither" : "missing"
}

# Whether the program had said the song was done by the time its power was cut: it exited 0,
# or printed "written" or "renamed" for it ("written?" promises nothing).
function was_reported(region, s) {
  return finished[region] || (region SUBSEP old_name[s]) in reported
}

function judge(region, s, outcome, fault) {
  outcome = outcome_of(region, s)
  counts[outcome]++
  if (was_reported(region, s)) {
    done++
    if (outcome == "old") stale++
  }
  if (region == 0 && outcome != "new") trouble(old_name[s] " is " outcome " after the run without a cut")
  if (outcome == "neither" || outcome == "missing") fault = outcome
  if (outcome == "old" && was_reported(region, s)) fault = "old though reported done"
  if (fault != "") {
    faulty[fault] = faulty[fault] " " old_name[s]
    hits[fault]++
  }
}

# A line for each kind of fault the cut left, naming its songs by their first names.
function tell_faults(region, kind, songs_hit) {
  for (kind in faulty) {
    songs_hit = hits[kind] == songs ? " all " songs " songs" : faulty[kind]
    print variant " on " fs ", cut " region " (" cut_kind[region] "): " kind ":" songs_hit >> faults
  }
  delete faulty
  delete hits
}

function leftovers_of(region, count, list, i, name) {
  count = split(substr(names[region], 2), list, "\n")
  for (i = 1; i <= count; i++) {
    name = list[i]
    if (name !~ /^Music\//) {
      fsck_files++
      continue
    }
    sub(/^Music\//, "", name)
    if (name in song_name) continue
    if (recognised(name)) left++
    else {
      unknown++
      print variant " on " fs ", cut " region " (" cut_kind[region] "): left " name ", which no run recognises" >> faults
    }
  }
}

END {
  if (header) exit
  if (!run_done || !check_done) {
    trouble("the " (run_done ? "check" : "run") " VM did not finish; see its log")
    row(variant, fs, "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-")
    exit 2
  }
  for (region = 0; region <= cut_count; region++) {
    if (region == 0) {
      for (s = 1; s <= songs; s++) judge(0, s)
      delete counts
      delete faulty
      delete hits
      done = zero = stale = 0
      continue
    }
    for (s = 1; s <= songs; s++) judge(region, s)
    tell_faults(region)
    leftovers_of(region)
  }
  lost = counts["neither"] + counts["missing"]
  row(variant, fs, cut_count, cut_count * songs, done, lost, counts["neither"] + 0, zero + 0, counts["old"] + 0,
    counts["new"] + 0, counts["twice"] + 0, stale + 0, repaired + 0, left + 0, unknown + 0, fsck_files + 0)
  if (broken) exit 2
  exit (lost + stale + unknown > 0)
}
