#!/usr/bin/env bash
# Installs what the build needs on a fresh Debian machine, and the packages named on its
# command line (the tests name xvfb); does nothing when it is all there. Needs root or sudo
# to install; without either it names what is missing and how to get it. The play command's
# worker sources it, to say in its own words a check or an installation that a signal cut short.
deps_packages=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libsdl2-dev libasound2-dev
  libpng-dev zlib1g-dev libbenchmark-dev libwayland-dev)

# missing_packages PACKAGE...: sets `missing` to those of the packages that are not installed.
# The check gets the terminal's signals at their defaults, as the play command's steps do, so
# that a check that takes its time can be cut short. One that a signal cut short is no answer:
# it returns 128 + the signal, and no package is taken for missing.
missing_packages() {
  local listed status=0 p
  missing=()
  listed=$(env --default-signal=INT,QUIT,TERM,HUP dpkg-query -W -f='${Package} ${Status}\n' "$@" \
    2>/dev/null) || status=$?
  ((status <= 128)) || return "$status"
  for p in "$@"; do
    [[ $'\n'$listed$'\n' == *$'\n'"$p install ok installed"$'\n'* ]] || missing+=("$p")
  done
}

# deps_err LINE: a line on the error output; the play command's own way of saying it where it is
# sourced there (scripts/steps.sh).
deps_err() {
  if declare -F err >/dev/null; then err "$1"; else printf '%s\n' "$1" >&2; fi
}

# install_packages: installs the packages `missing` names, as root or through sudo, and returns
# the installation's exit code, with `install_ran` set; without either it says what to do and
# returns 1. A signal that the play command has noted (step_caught) by the time the
# installation would start installs nothing: it returns 0 without `install_ran`.
# The update of the package lists and the installation are one process of their own, a shell
# that runs the one and then the other: a play command killed outright meanwhile leaves the
# whole installation to finish, not an update whose installation never comes. No question waits
# on an answer: apt-get keeps the configuration files a package changes where they were changed,
# reads no input, and runs with DEBIAN_FRONTEND=noninteractive, for the packages' own questions
# (debconf's terminal front ends ask on the terminal, whatever the input).
# Through sudo the setting goes on sudo's command line, which sudo takes only where the rule
# that lets the user run apt-get allows it (SETENV, which Debian's rule for its sudo group,
# ALL, implies). So sudo is first asked for a harmless `apt-get --version` with the setting:
# this is where sudo asks for the password, as sudo is set up by default the only time. Where
# it refuses the setting alone, in its own line (read in its untranslated words), the
# installation goes on without it, said in one line of ours; sudo's other words are shown as
# they are, and any other refusal is the installation's failure. Each apt-get is asked for
# alone, with nothing but the setting and apt-get's own options: a sudoers rule for apt-get is
# all it needs, and none that makes a shell root.
# sudo's line, in its untranslated words, where it refuses a setting on its command line.
sudo_refused="sudo: sorry, you are not allowed to set the following environment variables: "
install_ran=
install_packages() {
  local install=(apt-get install -y -o Dpkg::Options::=--force-confdef
    -o Dpkg::Options::=--force-confold --no-install-recommends "${missing[@]}") uid sudo=
  local setting=DEBIAN_FRONTEND=noninteractive as=(env) said status=0 line refused=
  install_ran=
  uid=$(id -u) || true
  [[ $uid == 0 ]] || sudo=$(command -v sudo) || true
  if declare -F step_look >/dev/null; then
    step_look
    [[ -z $step_caught ]] || return 0
  fi
  if [[ $uid != 0 && -z $sudo ]]; then
    deps_err "Missing packages: ${missing[*]}"
    deps_err "Install them as root, then run this again:"
    deps_err "  apt-get update && $setting ${install[*]}"
    return 1
  fi
  if [[ -n $sudo ]]; then
    as=("$sudo")
    said=$(LC_ALL=C "$sudo" "$setting" apt-get --version 2>&1 >/dev/null </dev/null) || status=$?
    while IFS= read -r line; do
      if ((status != 0)) && [[ $line == "$sudo_refused${setting%%=*}" ]]; then
        refused=1
      elif [[ -n $line ]]; then
        deps_err "$line"
      fi
    done <<<"$said"
    # A signal as sudo asked for the password: nothing was installed.
    if declare -F step_look >/dev/null; then
      step_look
      [[ -z $step_caught ]] || return 0
    fi
    if ((status != 0)) && [[ -z $refused ]]; then
      install_ran=1
      return "$status"
    fi
    if [[ -n $refused ]]; then
      deps_err "sudo lets apt-get run but refuses $setting on its command line (its rule has no SETENV): the installation goes on without it, and a package that asks a question as it is set up asks it on the terminal"
      setting=--
    fi
  fi
  install_ran=1
  # shellcheck disable=SC2016 # the shell expands its own arguments
  sh -c '"$1" "$2" apt-get update && exec "$@"' install "${as[@]}" "$setting" "${install[@]}" </dev/null
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  set -euo pipefail
  missing_packages "${deps_packages[@]}" "$@"
  ((${#missing[@]} == 0)) || install_packages
fi
