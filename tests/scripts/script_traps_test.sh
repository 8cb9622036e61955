#!/usr/bin/env bash
# The play command's scripts keep to the rule that lets a signal be heard at any moment: bash
# 5.2 parses a command substitution's text again as it runs it, and may run a pending trap in the
# middle of that parse, which then fails (`unexpected EOF while looking for matching ')'`) or
# aborts the shell. So a script that traps a signal (the listener, a step's keeper), and every
# script it sources, holds no command substitution ($(...) or `...`), and no process
# substitution once its first trap is set; the listener (scripts/play.sh,
# scripts/run-demo.sh and all they source) runs nothing but builtins and its own functions, so
# that no helper of its own dies of a terminal's signal meant for the command, and hands its
# process to no program but the worker; and the worker's scripts (scripts/worker.sh, the work
# the listener gives it and all they source) set no trap of any kind: they hear of signals from
# the listener.
# The scripts are read as bash reads them, far enough to see each command's words: quotes,
# comments, here-documents, expansions and substitutions, `source` and `.` in any form, `trap`
# in any form (through `builtin` or `command`, after `--`, any spelling of a signal, a handler
# given by a variable). Which scripts trap, the check finds itself.
# Usage: script_traps_test.sh [SCRIPTS_DIR]: checks SCRIPTS_DIR (a copy of scripts/, say). With
# no argument it checks scripts/, and then copies of it, each with one seeded snippet (made in
# memory: a process apiece would make the test slow), to show that each form the check is for
# is found, and that what keeps the rules passes.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
scripts=${1:-$here/scripts}
# fail MESSAGE: says it and ends the test.
fail() { echo "$*" >&2; exit 1; }

# What the listener may run: bash's builtins, but those whose work the check cannot see (eval's
# text, enable's loaded code, fc's editor).
builtins=$(compgen -b | grep -vxE 'eval|enable|fc' | tr '\n' ' ')

# The checker reads every script whole and notes its events: the commands it runs with their
# words, the functions it defines, its command and process substitutions, each at its line. It
# then says each fault as SCRIPT:LINE: WHAT, one to a line; and, given seeds (SEEDS), each seed
# it misjudges.
read -r -d '' checker <<'AWK' || true
BEGIN {
  nops = split(";;& ;; ;& ; && &>> &> & || |& | ( ) <<< <<- << <> <& < >> >& >| >", ops, " ")
  split(builtins, names, " ")
  for (i in names) builtin[names[i]] = 1
}
FNR == 1 { order[++nfiles] = FILENAME }
{ text[FILENAME] = text[FILENAME] $0 "\n" }

# at(n): the next n characters.
function at(n) { return substr(S, P, n) }
# adv(n): moves past n characters, counting the lines.
function adv(n,   s) {
  if (n == 1) { if (substr(S, P, 1) == "\n") LN++ }
  else { s = substr(S, P, n); LN += gsub(/\n/, "", s) }
  P += n
}
# skip(): moves past blanks.
function skip() { if (match(substr(S, P, 256), /^[ \t]+/)) P += RLENGTH }
# past(n): moves past the n characters that a run matched (RLENGTH) and returns them.
function past(n,   s) { s = substr(S, P, n); adv(n); return s }
# ev(kind): a new event of the script being read, at the current line; returns its number.
function ev(kind,   k) { k = ++evn[F]; ek[F, k] = kind; el[F, k] = LN; return k }
# unread(what): the text cannot be read: an event, so that it is said, not passed over.
function unread(what) { ew[F, ev("unread"), 1] = what }

# squote(): past a '...' string (its opening quote read); returns its text.
function squote(   q, s) {
  q = index(substr(S, P), "'")
  if (!q) { unread("a ' is not closed"); q = N - P + 2 }
  s = substr(S, P, q - 1); adv(q); return s
}
# ansi(): past a $'...' string (its opening read); returns its text.
function ansi(   c, v) {
  v = ""
  while (P <= N) {
    c = at(1)
    if (c == "'") { adv(1); return v }
    if (c == "\\") { v = v at(2); adv(2) } else { v = v c; adv(1) }
  }
  unread("a $' is not closed"); return v
}
# dq(heredoc): past a "..." string (its opening quote read), or a here-document's text (to its
# end); returns its text with the escapes taken away and the expansions as written.
function dq(heredoc,   c, n, v) {
  v = ""
  while (P <= N) {
    if (match(substr(S, P, 256), /^[^"\\$`]+/)) { v = v past(RLENGTH); continue }
    c = at(1)
    if (c == "\"" && !heredoc) { adv(1); return v }
    if (c == "\\") {
      n = substr(S, P + 1, 1)
      if (n != "\n") v = v (n != "" && index("$`\"\\", n) ? "" : c) n
      adv(2)
    } else if (c == "$") v = v dollar(1)
    else if (c == "`") v = v backtick()
    else { v = v c; adv(1) }
  }
  if (!heredoc) unread("a \" is not closed")
  return v
}
# arith(depth): past an arithmetic expression, `((` or `$((` read (depth 2); false, having
# moved anywhere, when its parentheses do not close as `))`: a subshell, then.
function arith(depth,   c) {
  while (P <= N) {
    if (match(substr(S, P, 256), /^[^()$`"'\\]+/)) { past(RLENGTH); continue }
    c = at(1)
    if (c == "(") { depth++; adv(1) }
    else if (c == ")") {
      adv(1)
      if (--depth == 0) return 1
      if (depth == 1 && at(1) != ")") return 0
    }
    else if (c == "$") dollar(0)
    else if (c == "`") backtick()
    else if (c == "\"") { adv(1); dq(0) }
    else if (c == "'") { adv(1); squote() }
    else adv(1)
  }
  return 0
}
# param(indq): past a ${...} (its opening read).
function param(indq,   c) {
  while (P <= N) {
    if (match(substr(S, P, 256), /^[^}$`"'\\]+/)) { past(RLENGTH); continue }
    c = at(1)
    if (c == "}") { adv(1); return }
    if (c == "\\") adv(2)
    else if (c == "'" && !indq) { adv(1); squote() }
    else if (c == "\"") { adv(1); dq(0) }
    else if (c == "$") dollar(indq)
    else if (c == "`") backtick()
    else adv(1)
  }
  unread("a ${ is not closed")
}
# dollar(indq): past what a $ starts, in double quotes or not; returns it as written ($'' and
# $"" strings: their text).
function dollar(indq,   start, line, events, c) {
  start = P; c = substr(S, P + 1, 1)
  if (at(3) == "$((") {
    line = LN; events = evn[F]; adv(3)
    if (!arith(2)) { P = start + 2; LN = line; evn[F] = events; ev("csub"); list(")") }
  }
  else if (c == "(") { adv(2); ev("csub"); list(")") }
  else if (c == "{") { adv(2); param(indq) }
  else if (c == "'" && !indq) { adv(2); return ansi() }
  else if (c == "\"" && !indq) { adv(2); return dq(0) }
  else { adv(1); return "$" }
  return substr(S, start, P - start)
}
# backtick(): past a `...` command substitution; its text is read as commands too.
function backtick(   c, n, v, line) {
  adv(1); v = ""; line = LN
  ev("csub")
  while (P <= N) {
    c = at(1); n = substr(S, P + 1, 1)
    if (c == "`") { adv(1); lexstr(v, line); return "`" v "`" }
    if (c == "\\" && n != "" && index("`$\\", n)) { v = v n; adv(2) } else { v = v c; adv(1) }
  }
  unread("a ` is not closed"); return v
}
# array(): past an array's words to its ")" (its "(" read).
function array(   from) {
  while (P <= N) {
    skip()
    if (at(1) == "\n") adv(1)
    else if (at(1) == "#") { while (P <= N && at(1) != "\n") adv(1) }
    else if (at(1) == ")") { adv(1); return }
    else { from = P; word(); if (P == from) adv(1) }
  }
  unread("an array's ( is not closed")
}
# word(): past the word at P; returns it with its quotes taken away (expansions as written),
# and sets W_RAW to it as written.
function word(   start, c, v) {
  start = P; v = ""
  if (at(2) == "<(" || at(2) == ">(") {
    adv(2); ev("psub"); list(")"); W_RAW = substr(S, start, P - start); return W_RAW
  }
  while (P <= N) {
    if (match(substr(S, P, 256), /^[^ \t\n;&|<>()\\'"$`]+/)) { v = v past(RLENGTH); continue }
    c = at(1)
    if (c == "(" && substr(S, start, P - start) ~ /^[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?\+?=$/) {
      adv(1); array(); v = v "(...)"; continue
    }
    if (index(" \t\n;&|<>()", c)) break
    if (c == "\\") { if (at(2) != "\\\n") v = v substr(S, P + 1, 1); adv(2) }
    else if (c == "'") { adv(1); v = v squote() }
    else if (c == "\"") { adv(1); v = v dq(0) }
    else if (c == "$") v = v dollar(0)
    else if (c == "`") v = v backtick()
    else { v = v c; adv(1) }
  }
  W_RAW = substr(S, start, P - start)
  return v
}
# heredocs(): past the here-documents the line just ended starts; the text of one whose end
# word is not quoted is read for its substitutions.
function heredocs(   i, e, line, start, end, first, s, p, n) {
  for (i = 1; i <= hqn; i++) {
    start = P; first = LN; end = 0
    while (!end && P <= N) {
      e = index(substr(S, P), "\n"); if (!e) e = N - P + 2
      line = substr(S, P, e - 1)
      if (hqt[i]) sub(/^\t+/, "", line)
      if (line == hqd[i]) end = P
      adv(e)
    }
    if (!end) { end = P; unread("a here-document's end (" hqd[i] ") is not found") }
    if (!hqq[i]) {
      s = S; p = P; n = N; line = LN
      S = substr(s, start, end - start); P = 1; N = length(S); LN = first
      dq(1)
      S = s; P = p; N = n; LN = line
    }
  }
  hqn = 0
}
# lexstr(text, line): reads text (a trap's handler, a `bash -c` script, a `...`) as commands of
# the script being read, at its line.
function lexstr(text, line,   s, p, n, l) {
  s = S; p = P; n = N; l = LN
  S = text; P = 1; N = length(S); LN = line
  list("")
  S = s; P = p; N = n; LN = l
}
# operator(): the operator at P, or "".
function operator(   i) {
  if (!index(";&|()<>", at(1)) || at(2) == "<(" || at(2) == ">(") return ""
  for (i = 1; i <= nops; i++) if (at(length(ops[i])) == ops[i]) return ops[i]
  return ""
}
# endcmd(L): the simple command read at level L ends: its event, with its words; the code a
# trap's handler, an eval or a `bash -c` holds is read in turn.
function endcmd(L,   k, i, n, t) {
  n = nw[L]; nw[L] = 0; coppend = 0
  if (!n) return
  k = ev("cmd"); el[F, k] = cl[L]; ewn[F, k] = n
  for (i = 1; i <= n; i++) ew[F, k, i] = cw[L, i]
  i = prog(F, k)
  if (ew[F, k, i] == "eval") {
    for (t = ""; ++i <= n; ) t = t " " ew[F, k, i]
    lexstr(t, cl[L])
  }
  if (ew[F, k, i] == "trap") {
    if (ew[F, k, ++i] == "--") i++
    if (n > i && ew[F, k, i] !~ /^-[lpP]/ && ew[F, k, i] != "" && ew[F, k, i] != "-") {
      etrap[F, k] = 1
      lexstr(ew[F, k, i], cl[L])
    }
  }
  for (i = 1; i + 2 <= n; i++)
    if (ew[F, k, i] ~ /(^|\/)(ba)?sh$/ && ew[F, k, i + 1] == "-c") lexstr(ew[F, k, i + 2], cl[L])
}
# list(closer): reads commands up to closer (")" for $(...) and <(...); "" for the whole
# text). A simple command's first word is the one past its assignments and redirections and
# past a reserved word that starts a command (if, then, !, {, ...); the words of a for's or a
# case's head, of a case's patterns and inside [[ ]] and (( )) run nothing.
function list(closer,   L, c, op, v, line, mode, cmdpos, depth, fpend, p, events) {
  L = ++lvl; nw[L] = 0; cmdpos = 1; mode = ""; depth = 0; fpend = 0
  while (1) {
    skip()
    if (P > N) break
    c = at(1)
    if (at(2) == "\\\n") { adv(2); continue }
    if (c == "#") { while (match(substr(S, P, 256), /^[^\n]+/)) P += RLENGTH; continue }
    if (c == "\n") {
      adv(1); heredocs()
      if (mode == "" || mode == "for") { endcmd(L); cmdpos = 1; mode = "" }
      continue
    }
    if (c == ")" && closer == ")" && !depth && mode != "pat" && mode != "cond") {
      adv(1); endcmd(L); lvl--; return
    }
    if (at(2) == "((" && (cmdpos || mode == "for")) {
      p = P; line = LN; events = evn[F]; adv(2)
      if (arith(2)) { if (mode != "for") cmdpos = 0; continue }
      P = p; LN = line; evn[F] = events
    }
    op = operator()
    if (op ~ /^(<|>|&>)/) {
      adv(length(op)); skip(); v = word()
      if (op == "<<" || op == "<<-") {
        hqd[++hqn] = v; hqq[hqn] = W_RAW != v; hqt[hqn] = op == "<<-"
      }
      continue
    }
    if (op != "") {
      adv(length(op))
      if (mode == "cond" || mode == "case") continue
      if (mode == "pat") { if (op == ")") { mode = ""; cmdpos = 1 }; continue }
      if (mode == "for") { if (op == ";") { mode = ""; cmdpos = 1 }; continue }
      if (op == "(") {
        if (coppend && nw[L] == 1) { nw[L] = 0; coppend = 0; cmdpos = 1 }
        if (cmdpos) depth++; else if (nw[L] == 1) fpend = 1
        continue
      }
      if (op == ")" && fpend) {
        fpend = 0; nw[L] = 0; cmdpos = 1
        ew[F, ev("func"), 1] = cw[L, 1]; continue
      }
      endcmd(L)
      if (op == ")") { if (depth) depth--; cmdpos = 0; continue }
      cmdpos = 1
      if (op ~ /^;[;&]/) mode = "pat"
      continue
    }
    line = LN; v = word()
    if (W_RAW == "") { adv(1); continue }
    if ((W_RAW ~ /^[0-9]+$/ || W_RAW ~ /^[{][A-Za-z_][A-Za-z0-9_]*[}]$/) &&
        (at(1) == "<" || at(1) == ">")) continue
    if (mode == "cond") { if (W_RAW == "]]") { mode = ""; cmdpos = 0 }; continue }
    if (mode == "case") { if (W_RAW == "in") mode = "pat"; continue }
    if (mode == "pat") { if (W_RAW == "esac") { mode = ""; cmdpos = 0 }; continue }
    if (mode == "for") continue
    if (mode == "function") {
      ew[F, ev("func"), 1] = v; mode = ""; skip()
      if (at(1) == "(") { adv(1); skip(); if (at(1) == ")") adv(1) }
      continue
    }
    # coproc NAME COMMAND: NAME is a name where a compound command follows it.
    if (coppend && nw[L] == 1 && W_RAW ~ /^([{]|if|while|until|for|select|case|[[][[])$/) {
      nw[L] = 0; coppend = 0; cmdpos = 1
    }
    if (cmdpos) {
      if (W_RAW ~ /^[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?\+?=/) continue
      if (W_RAW ~ /^(!|[{]|if|then|else|elif|while|until|do|time)$/) continue
      if (W_RAW ~ /^([}]|fi|done|esac)$/) { cmdpos = 0; continue }
      if (W_RAW == "for" || W_RAW == "select") { mode = "for"; continue }
      if (W_RAW == "case" || W_RAW == "[[" || W_RAW == "function") {
        mode = W_RAW == "[[" ? "cond" : W_RAW; continue
      }
      if (W_RAW == "coproc") { coppend = 1; continue }
      nw[L] = 1; cw[L, 1] = v; cl[L] = line; cmdpos = 0; continue
    }
    cw[L, ++nw[L]] = v
  }
  endcmd(L)
  if (closer != "") unread("a $( or <( is not closed")
  lvl--
}

# lex(d, text): reads text, a script's, as the document d.
function lex(d, text) {
  F = d; S = text; N = length(S); P = 1; LN = 1; lvl = 0; coppend = 0; hqn = 0
  list("")
}
# prog(d, k): the number of the word that names what command k of d runs, past `builtin` and
# `command`; past its last word for `command -v` or `-V`, which only look.
function prog(d, k,   i) {
  i = 1
  while (ew[d, k, i] == "builtin" || ew[d, k, i] == "command")
    if (ew[d, k, i++] == "command")
      while (ew[d, k, i] ~ /^-/) if (ew[d, k, i++] ~ /[vV]/) return ewn[d, k] + 1
  return i
}
# fault(f, line, what, kind): a fault of the scripts being checked, once for each script, line
# and kind.
function fault(f, line, what, kind) {
  if ((f, line, kind) in said) return
  said[f, line, kind] = 1
  faults = faults f ":" line ": " what "\n"
}
# sourced(f, k): notes the script that command k of the script f sources, if it is a `source`
# or a `.`, by its file's name; the worker's WORK (a variable) is each work the listener gives.
function sourced(f, k,   d, i, arg, base, work) {
  d = doc[V, f]; i = prog(d, k)
  if (ew[d, k, i] != "source" && ew[d, k, i] != ".") return
  if (ew[d, k, ++i] == "--") i++
  arg = ew[d, k, i]; base = arg; sub(/.*\//, "", base)
  if (f == "worker.sh" && base ~ /^\$[{]?step_work[}]?$/) { srcs[f] = srcs[f] " @work"; return }
  if (!((V, base) in doc)) {
    fault(f, el[d, k], "sources " arg ", which the check cannot find among the scripts", "src")
    return
  }
  srcs[f] = srcs[f] " " base
  if (base != "listen.sh") return
  listener[f] = 1
  work = ew[d, k, i + 1]
  if (!((V, work) in doc))
    fault(f, el[d, k], "gives the worker " work ", which is no script", "src")
  else if (!index(works " ", " " work " ")) works = works " " work
}
# closure(roots): the scripts roots names, those they source and so on, each once: " a b ".
function closure(roots,   got, i, j, m, g) {
  got = " "; qn = split(roots, queue, " ")
  for (i = 1; i <= qn; i++) {
    g = queue[i]
    if (index(got, " " g " ")) continue
    got = got g " "
    m = split(srcs[g] (srcs[g] ~ /@work/ ? works : ""), parts, " ")
    for (j = 1; j <= m; j++) if (parts[j] != "@work") queue[++qn] = parts[j]
  }
  return got
}
# runs(d, k, r): "" when command k of d runs what the listener (the command r) may run, else
# what it runs: a builtin, a function of its own (not through `command` or `builtin`), or, by
# exec, the worker (bash .../worker.sh, bash being bash or $BASH) and nothing else.
function runs(d, k, r,   i, n, p, w) {
  n = ewn[d, k]; p = prog(d, k)
  if (p > n) return ""
  w = ew[d, k, p]
  if (w == "exec") {
    for (i = p + 1; i <= n && ew[d, k, i] ~ /^-/; i += ew[d, k, i] == "-a" ? 2 : 1) {}
    if (i > n) return ""
    for (p = i; p < n; p++)
      if (ew[d, k, p] ~ /(^|\/)bash$|^\$[{]?BASH[}]?$/ && ew[d, k, p + 1] ~ /(^|\/)worker\.sh$/)
        return ""
    return "the listener (" r ") hands its process to " ew[d, k, i] \
      ": it hands it to the worker alone"
  }
  if (w in builtin || (p == 1 && w in fn)) return ""
  return "the listener (" r ") runs " w ", which is neither a builtin nor a function of its own"
}
# check(v): the faults of the scripts of variant v (0: as they are), one to a line.
function check(v,   i, j, k, m, f, g, d, r, why) {
  V = v; faults = ""; works = ""
  delete said; delete srcs; delete listener; delete first
  for (i = 1; i <= vn[v]; i++) {
    f = vname[v, i]; d = doc[v, f]
    for (k = 1; k <= evn[d]; k++) {
      if (ek[d, k] == "cmd") sourced(f, k)
      if (ek[d, k] == "unread")
        fault(f, el[d, k], "the check cannot read this: " ew[d, k, 1], "read")
      if (etrap[d, k] && !(f in first)) first[f] = k
    }
  }

  # Each script that sets a handler, in any form, from its first one on.
  for (i = 1; i <= vn[v]; i++) {
    f = vname[v, i]
    if (!(f in first)) continue
    m = split(closure(f), files, " ")
    for (j = 1; j <= m; j++) {
      g = files[j]; d = doc[v, g]
      for (k = 1; k <= evn[d]; k++) {
        if (ek[d, k] == "csub")
          fault(g, el[d, k], "a command substitution in a process that traps signals (" f ")",
            "csub")
        if (ek[d, k] == "psub" && (g != f || k > first[f]))
          fault(g, el[d, k], "a process substitution in a process that traps signals (" f \
            "), once it has set a trap", "psub")
      }
    }
  }
  split("play.sh run-demo.sh listen.sh keeper.sh", must, " ")
  for (j = 1; j <= 4; j++) if (!(must[j] in first)) faults = faults must[j] ": traps no signal\n"

  # The listener: each script that sources listen.sh, with all it sources.
  if (!("play.sh" in listener) || !("run-demo.sh" in listener))
    faults = faults "play.sh, run-demo.sh: not both found to source listen.sh, the listener\n"
  for (i = 1; i <= vn[v]; i++) {
    r = vname[v, i]
    if (!(r in listener)) continue
    m = split(closure(r), files, " ")
    delete fn
    for (j = 1; j <= m; j++)
      for (k = 1; k <= evn[d = doc[v, files[j]]]; k++) if (ek[d, k] == "func") fn[ew[d, k, 1]] = 1
    for (j = 1; j <= m; j++)
      for (k = 1; k <= evn[d = doc[v, files[j]]]; k++)
        if (ek[d, k] == "cmd" && (why = runs(d, k, r)) != "") fault(files[j], el[d, k], why, "runs")
  }

  # The worker: worker.sh and each work the listener gives it, with all they source.
  if (works == "")
    faults = faults "listen.sh: the work the listener gives the worker is not found\n"
  if (!((v, "worker.sh") in doc)) faults = faults "worker.sh: not found\n"
  m = split(closure("worker.sh" works), files, " ")
  for (j = 1; j <= m; j++)
    for (k = 1; k <= evn[d = doc[v, files[j]]]; k++)
      if (ek[d, k] == "cmd" && ew[d, k, prog(d, k)] == "trap")
        fault(files[j], el[d, k], "the worker runs trap: it sets no trap of any kind, and hears " \
          "of signals from the listener", "trap")
  return faults
}
# seeded(v, row): variant v: the scripts with the seed row (flag or pass, the script, a regex of
# the line to put it after (empty: at the end), the snippet (\n: a new line), what is said of
# it: SCRIPT: REGEX) and the fixture seeded.sh, checked; says where the check misjudges it.
function seeded(v, row,   col, i, n, t, lines, done, re, out) {
  split(row, col, "\037")
  gsub(/\\n/, "\n", col[4])
  for (i = 1; i <= vn[0]; i++) { vname[v, i] = vname[0, i]; doc[v, vname[0, i]] = vname[0, i] }
  vn[v] = vn[0]
  vname[v, ++vn[v]] = "seeded.sh"; doc[v, "seeded.sh"] = " fixture"
  if (col[2] in orig) {
    n = split(orig[col[2]], lines, "\n"); t = ""; done = col[3] == ""
    for (i = 1; i < n; i++) {
      t = t lines[i] "\n"
      if (!done && lines[i] ~ col[3]) { t = t col[4] "\n"; done = 1 }
    }
    if (col[3] == "") t = t col[4] "\n"
    if (!done) {
      print "self-check: no line of " col[2] " matches " col[3] " to seed after"
      return
    }
  } else {
    t = col[4] "\n"; vname[v, ++vn[v]] = col[2]
  }
  doc[v, col[2]] = v ":" col[2]; lex(v ":" col[2], t)
  out = check(v)
  i = index(col[5], ": ")
  re = "^" substr(col[5], 1, i - 1) ":[0-9]+: .*" substr(col[5], i + 2)
  if (col[1] == "pass") {
    if (out != "") print "self-check: " col[4] " in " col[2] " keeps the rules, yet:\n" out
    return
  }
  n = split(out, lines, "\n")
  for (i = 1; i <= n; i++) if (lines[i] ~ re) return
  print "self-check: " col[4] " in " col[2] " is not found (" col[5] "); said: " \
    (out == "" ? "nothing" : "\n" out)
}

END {
  for (i = 1; i <= nfiles; i++) {
    f = order[i]; sub(/.*\//, "", f); orig[f] = text[order[i]]
    vname[0, i] = f; doc[0, f] = f; lex(f, orig[f])
  }
  vn[0] = nfiles
  printf "%s", check(0)
  nseeds = split(ENVIRON["SEEDS"], rows, "\036")
  if (nseeds) lex(" fixture", ENVIRON["FIXTURE"])
  for (v = 1; v <= nseeds; v++) if (rows[v] != "") seeded(v, rows[v])
}
AWK

# Seeds: SCRIPT, a regex of the line the snippet goes after (empty: at the end), the snippet
# (\n: a new line; a script not there is made of it), and, for one that must be found, where
# and what the check says (SCRIPT: REGEX). seeded.sh, a script no other sources, is there beside
# each: it runs cat, which the listener may not, and sets a trap, which the worker may not.
fixture=$'cat /dev/null\ntrap : USR2'
# The ways of setting a handler, each with the worker script it is seeded in.
handlers=(
  play-work.sh     "trap -- 'x' INT"
  demo-work.sh     "trap 'x' 2"
  steps.sh         'trap x int'
  worker.sh        'trap "x" SIGINT'
  procs.sh         'trap "$h" INT'
  kept.sh          'trap x INT TERM HUP'
  play-work.sh     'trap x QUIT INT'
  demo-settings.sh 'builtin trap x INT'
  build-folder.sh  'command trap -- x INT'
  play-work.sh     'command trap x INT'
)
flagged=(
  # The worker sets no trap, in any form (those of `handlers` too), nor sources a script that
  # does.
  install-deps.sh  '' '\trap x INT'                         'install-deps.sh: worker runs trap'
  play-work.sh     '' "trap '' INT"                         'play-work.sh: worker runs trap'
  play-work.sh     '' 'trap - INT'                          'play-work.sh: worker runs trap'
  play-work.sh     '' 'trap -p'                             'play-work.sh: worker runs trap'
  play-work.sh     '' 'f() { if :; then trap x INT; fi; }'  'play-work.sh: worker runs trap'
  play-work.sh     '' 'x=$(trap x INT)'                     'play-work.sh: worker runs trap'
  play-work.sh     '' "eval 'trap x INT'"                   'play-work.sh: worker runs trap'
  steps.sh         '' 'source "$steps_dir"/seeded.sh'       'seeded.sh: worker runs trap'
  demo-work.sh     '' '. scripts/seeded.sh'                 'seeded.sh: worker runs trap'
  play-work.sh     '' 'source scripts/nothere.sh'           'play-work.sh: sources'
  # A script that sets a handler, in any form (those of `handlers` too), traps: it runs no
  # command substitution.
  new.sh           '' "trap -- 'x' INT\nx=\$(:)"            'new.sh: command substitution'
  new.sh           '' 'eval "trap x INT"; x=$(:)'           'new.sh: command substitution'
  new.sh           '' 'for s in INT; do trap x "$s"; done; x=$(:)'
                                                            'new.sh: command substitution'
  new.sh           '' 'trap x INT; : <(:)'                  'new.sh: process substitution'
  # No command substitution in a process that traps, in any quoting, anywhere.
  listen.sh        '' 'listen_status=$(echo 0)'             'listen.sh: command substitution'
  listen.sh     '^#!' 'x=$(:)'                              'listen.sh: command substitution'
  listen.sh        '' 'x="`:`"'                             'listen.sh: command substitution'
  listen.sh        '' ': "${x:-$(:)}"'                      'listen.sh: command substitution'
  listen.sh        '' 'x=$((:) )'                           'listen.sh: command substitution'
  listen.sh        '' 'read -r x <<E\n"a" $(:)\nE'         'listen.sh: command substitution'
  listen.sh        '' "trap 'x=\$(:)' USR2"                 'listen.sh: command substitution'
  kept.sh          '' 'x=$(:)'                              'kept.sh: command substitution'
  keeper.sh     '^#!' 'x=$(:)'                              'keeper.sh: command substitution'
  keeper.sh        '' "bash -c ': \$(:)'"                   'keeper.sh: command substitution'
  # No process substitution once a trap is set: in what the listener sources, anywhere.
  play.sh    "trap '" 'read -r x < <(:)'                    'play.sh: process substitution'
  run-demo.sh      '' ': > >(:)'                            'run-demo.sh: process substitution'
  listen.sh     '^#!' 'exec {x}<> <(:)'                     'listen.sh: process substitution'
  procs.sh         '' ': <(:)'                              'procs.sh: process substitution'
  keeper.sh        '' ': <(:)'                              'keeper.sh: process substitution'
  # The listener runs builtins and its own functions alone, whatever comes before them.
  procs.sh         '' 'cat /dev/null'                       'procs.sh: runs cat'
  kept.sh          '' 'x=1 date'                            'kept.sh: runs date'
  play.sh          '' 'date'                                'play.sh: runs date'
  run-demo.sh      '' 'date'                                'run-demo.sh: runs date'
  listen.sh        '' '! date'                              'listen.sh: runs date'
  listen.sh        '' '{ date; }'                           'listen.sh: runs date'
  listen.sh        '' '( date )'                            'listen.sh: runs date'
  listen.sh        '' 'if date; then :; fi'                 'listen.sh: runs date'
  listen.sh        '' 'if :; then date; fi'                 'listen.sh: runs date'
  listen.sh        '' 'if :; then :; else date; fi'         'listen.sh: runs date'
  listen.sh        '' 'if :; then :; elif date; then :; fi' 'listen.sh: runs date'
  listen.sh        '' 'while date; do :; done'              'listen.sh: runs date'
  listen.sh        '' 'until :; do date; done'              'listen.sh: runs date'
  listen.sh        '' ': && date'                           'listen.sh: runs date'
  listen.sh        '' ': || date'                           'listen.sh: runs date'
  listen.sh        '' ': | date'                            'listen.sh: runs date'
  listen.sh        '' ': & date'                            'listen.sh: runs date'
  listen.sh        '' ':; date'                             'listen.sh: runs date'
  listen.sh        '' 'time date'                           'listen.sh: runs date'
  listen.sh        '' '2>/dev/null date'                    'listen.sh: runs date'
  listen.sh        '' 'command date'                        'listen.sh: runs date'
  listen.sh        '' 'builtin date'                        'listen.sh: runs date'
  listen.sh        '' 'case x in x) date ;; esac'           'listen.sh: runs date'
  listen.sh        '' 'f() { date; }'                       'listen.sh: runs date'
  listen.sh        '' "trap 'date' USR2"                    'listen.sh: runs date'
  listen.sh        '' 'coproc date'                         'listen.sh: runs date'
  listen.sh        '' 'coproc c { date; }'                  'listen.sh: runs date'
  listen.sh        '' 'coproc c ( date )'                   'listen.sh: runs date'
  listen.sh        '' 'coproc c while date; do :; done'     'listen.sh: runs date'
  listen.sh        '' 'function f { date; }'                'listen.sh: runs date'
  listen.sh        '' 'eval :'                              'listen.sh: runs eval'
  listen.sh        '' '"$x"'                                'listen.sh: runs \$x'
  listen.sh        '' 'step_cut x'                          'listen.sh: runs step_cut'
  listen.sh        '' 'command listen_tell x'               'listen.sh: runs listen_tell'
  listen.sh        '' 'exec date'                           'listen.sh: hands its process to date'
  listen.sh '^coproc' 'date'                                'listen.sh: runs date'
  listen.sh '^coproc' 'exec cat'                            'listen.sh: hands its process to cat'
  listen.sh '^coproc' 'setpriv -- bash worker.sh'           'listen.sh: runs setpriv'
  # What the listener sources, in any form, is read.
  listen.sh        '' 'source "${listen_dir}/seeded.sh"'    'seeded.sh: runs cat'
  listen.sh        '' '. seeded.sh'                         'seeded.sh: runs cat'
  listen.sh        '' 'source seeded.sh'                    'seeded.sh: runs cat'
  listen.sh        '' 'source -- seeded.sh'                 'seeded.sh: runs cat'
  listen.sh        '' 'builtin source "$listen_dir"/seeded.sh' 'seeded.sh: runs cat'
  listen.sh        '' 'builtin . ./seeded.sh'               'seeded.sh: runs cat'
  listen.sh        '' 'command . scripts/seeded.sh'         'seeded.sh: runs cat'
  listen.sh        '' 'if :; then . "$listen_dir/seeded.sh"; fi' 'seeded.sh: runs cat'
  listen.sh        '' 'source "$listen_dir/$x"'             'listen.sh: sources'
  listen.sh        '' '. nothere.sh'                        'listen.sh: sources'
  # What the check cannot read is said, not passed over.
  listen.sh        '' "x='"                                 'listen.sh: cannot read'
  listen.sh        '' 'x=$(:'                               'listen.sh: cannot read'
)
# Each way of setting a handler is a trap the worker may not set, and makes a script that
# runs a command substitution after it one that traps.
for ((i = 0; i < ${#handlers[@]}; i += 2)); do
  flagged+=("${handlers[i]}" '' "${handlers[i + 1]}" "${handlers[i]}: worker runs trap"
    new.sh '' "${handlers[i + 1]}; x=\$(:)" 'new.sh: command substitution')
done
# Each keeps the rules: nothing may be found.
passed=(
  listen.sh        '' ": '\$(date)' \"\$((1 + 2))\" \$((3))"
  listen.sh        '' ': "# $((1))" # $(date) `date` <(date)'
  listen.sh        '' "read -r x <<'E'\n\$(date) \`date\` <(date)\nE"
  listen.sh        '' 'exec {x}<&0 2>/dev/null'
  listen.sh        '' 'f() { :; }; f'
  listen.sh        '' 'function f() { :; }; function g { :; }; f; g'
  listen.sh        '' 'coproc c { :; }'
  listen.sh        '' 'case date in date) : ;; esac'
  listen.sh        '' 'for date in date; do :; done'
  listen.sh        '' '[[ date < date ]] && ((date))'
  keeper.sh     '^#!' 'exec {x}<> <(:)'
  play-work.sh     '' 'x=$(date); : <(:)'
  steps.sh         '' 'err "trap x INT"'
  new.sh           '' "trap '' INT; trap - INT; trap -p; x=\$(:)"
)
((${#flagged[@]} % 4 == 0 && ${#passed[@]} % 3 == 0)) || fail "a seed's row is not whole"
seeds=
if (($# == 0)); then
  for ((i = 0; i < ${#flagged[@]}; i += 4)); do
    seeds+=flag$'\037'${flagged[i]}$'\037'${flagged[i + 1]}$'\037'${flagged[i + 2]}$'\037'
    seeds+=${flagged[i + 3]}$'\036'
  done
  for ((i = 0; i < ${#passed[@]}; i += 3)); do
    seeds+=pass$'\037'${passed[i]}$'\037'${passed[i + 1]}$'\037'${passed[i + 2]}$'\036'
  done
fi
faults=$(SEEDS=$seeds FIXTURE=$fixture awk -v builtins="$builtins" "$checker" "$scripts"/*.sh) ||
  fail "the checker failed"
[[ -z $faults ]] || fail "$faults"
echo "no script that traps a signal runs a command substitution, the listener runs builtins and" \
  "its own functions alone, and the worker traps no signal"
