#!/usr/bin/env python3
"""The play command typed into an interactive shell in a pseudo-terminal, as a player runs it,
and the terminal's keys pressed in each of its steps:
- Ctrl-Z stops the step with the command (every process of the step's session is stopped, as
  /proc shows), `fg` lets it go on, and the command ends as it would have; a second Ctrl-Z
  and `fg` act as the first; Ctrl-Z then `kill %1` ends it with 143 and its one line, true to
  what was done. A stop in the sheet costs no sheet, and the build's time leaves the stop out.
- Ctrl-\\ ends the command and its step with 131 and one line, in the package check, the build,
  the demo data, the run and the sheet; Ctrl-C in the package check with 130 and its line. A
  check cut short installs nothing.
- SIGINT to the command ends it by SIGINT, as its parent sees it; SIGQUIT with 131.
- With the game's X server stopped (SIGSTOP), two Ctrl-C end the window game and the command
  at once, in one line.
Nothing the command started runs once it has ended, and the build folder's lock is free.
The command runs in a checkout and build folder of the test's own, whose programs are
BUILD_DIR's; stand-ins on the PATH (cmake, dpkg-query, apt-get, sudo) and in the build folder
(make_demo_data, contact_sheet) hold a step, counting time, until the test lets it go.
Usage: terminal_test.py BUILD_DIR
"""
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1])
HERE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
WORK = tempfile.mkdtemp()
CO = os.path.join(WORK, "checkout")
FB = os.path.join(CO, "build")
BIN = os.path.join(WORK, "bin")
OUT = os.path.join(FB, "play-headless")
ERR = os.path.join(WORK, "err")
HELD = os.path.join(WORK, "held")
GO = os.path.join(WORK, "go")
COUNT = os.path.join(WORK, "count")
INSTALLED = os.path.join(WORK, "installed")
LISTED = os.path.join(WORK, "listed")  # the shell's stopped jobs, as its `jobs -s` lists them
IDLE = os.path.join(WORK, "idle")  # a pipe nobody writes to, which `read -t` waits on
KEPT = f"the earlier run's output in {OUT} is kept"
SLOW = 120  # seconds any awaited condition may take, a sanitizer build on a busy machine too


class Failure(Exception):
    pass


def fail(message):
    raise Failure(message)


def within(condition, what, seconds=SLOW):
    """Waits for a real condition, for a bounded time."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.05)
    fail(f"{what}: not within {seconds} s")


def write(path, text, mode=0o755):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


# A stand-in holds its step until the test lets it go: it notes its number, then counts
# twentieths of a second in COUNT, so that the test sees whether it runs.
HOLD = """
trap 'exit 131' QUIT  # as a program ends by it (bash itself would not)
exec 2>/dev/null  # bash would say its sleep's end by a signal
echo $$ >>"$HELD"
n=0
until [[ -e $GO ]]; do echo $((++n)) >"$COUNT"; sleep 0.05; done
"""


def set_up():
    os.makedirs(FB)
    os.makedirs(BIN)
    os.mkfifo(IDLE)
    shutil.copytree(os.path.join(HERE, "scripts"), os.path.join(CO, "scripts"))
    os.symlink(os.path.join(BUILD, "krel"), os.path.join(FB, "krel"))
    write(os.path.join(BIN, "hold.sh"), HOLD)
    write(os.path.join(BIN, "cmake"), '#!/usr/bin/env bash\n[[ $HOLD != build ]] || source "$BIN"/hold.sh\n')
    write(os.path.join(FB, "contact_sheet"),
          '#!/usr/bin/env bash\n[[ $HOLD != sheet ]] || source "$BIN"/hold.sh\n'
          f'exec "{BUILD}"/contact_sheet "$@"\n')
    real = shutil.which("dpkg-query")
    write(os.path.join(BIN, "dpkg-query"),
          f'#!/usr/bin/env bash\n[[ $HOLD != check ]] || source "$BIN"/hold.sh\nexec {real} "$@"\n')
    # An installation is only noted: the check of a machine that has everything never asks.
    for tool in ("apt-get", "sudo"):
        write(os.path.join(BIN, tool), f'#!/usr/bin/env bash\necho "{tool} $*" >>"{INSTALLED}"\n')
    write(os.path.join(FB, "make_demo_data"),
          '#!/usr/bin/env bash\n[[ $HOLD != demo ]] || source "$BIN"/hold.sh\n'
          f'[[ -d $1/disc ]] || exec "{BUILD}"/make_demo_data "$@"\n')


def proc_stat(pid):
    """(state, session) of a process, or None once it has gone. Its name, which any program may
    choose, may hold any byte but NUL, a line feed and ")" too: the file is read whole, as bytes,
    and its fields follow the name's last ")"."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            rest = f.read().rpartition(b")")[2].split()
    except (FileNotFoundError, ProcessLookupError):
        return None
    if not rest:
        return None
    return rest[0].decode(), int(rest[3])


def session_of(pid):
    stat = proc_stat(pid)
    if stat is None:
        fail(f"process {pid} has gone")
    return stat[1]


def members(session):
    """The processes of a session but its leader (the step's keeper), with their states."""
    found = {}
    for name in os.listdir("/proc"):
        if name.isdigit() and int(name) != session:
            stat = proc_stat(int(name))
            if stat and stat[1] == session and stat[0] != "Z":
                found[int(name)] = stat[0]
    return found


def lock_free():
    with open(os.path.join(FB, "play.lock"), "a") as f:
        try:
            fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return True
        except BlockingIOError:
            return False


class Terminal:
    """An interactive bash in a pseudo-terminal of its own: what it shows, and keys typed."""

    def __init__(self, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(CO)
            os.execve("/bin/bash", ["bash", "--norc", "--noprofile", "-i"], env)
        self.seen = ""
        self.type("PS1='$ '; stty -echoctl; ulimit -c 0")

    def read(self):
        while select.select([self.fd], [], [], 0.05)[0]:
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return
            if not data:
                return
            self.seen += data.decode(errors="replace")

    def type(self, text):
        os.write(self.fd, text.encode() + b"\r")

    def key(self, byte):
        os.write(self.fd, byte)

    def expect(self, pattern, what, since=0):
        """Waits until the terminal has shown PATTERN (after position SINCE); returns its match."""
        found = []

        def shown():
            self.read()
            match = re.compile(pattern, re.M).search(self.seen, since)
            if match:
                found.append(match)
            return bool(match)

        within(shown, what)
        return found[0]

    def status(self):
        """The last foreground command's exit code, as the shell says it."""
        mark = len(self.seen)
        self.type('echo "status=$?"')
        return int(self.expect(r"^status=(\d+)", "the shell's prompt after the command", mark).group(1))

    def close(self):
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def clean():
    for path in (HELD, GO, COUNT, ERR, INSTALLED):
        if os.path.exists(path):
            os.remove(path)
    # A part-run an earlier row left: the pictures looked for are this row's own.
    shutil.rmtree(OUT + ".new", ignore_errors=True)


def held():
    """The stand-in holding its step, once it does."""
    within(lambda: os.path.exists(HELD) and os.path.getsize(HELD) > 0, "the step was not reached")
    with open(HELD) as f:
        return int(f.read().split()[0])


def count():
    with open(COUNT) as f:
        text = f.read().strip()
    return int(text) if text else 0


def err():
    with open(ERR) as f:
        return f.read()


def said_alone(line, row):
    if err() != line + "\n":
        fail(f"{row}: the error output is not the one line {line!r} but {err()!r}")


def nothing_left(session, row):
    within(lambda: not members(session), f"{row}: the step's processes end")
    within(lock_free, f"{row}: the build folder's lock is free")


def first_capture():
    captures = os.path.join(OUT + ".new", "captures")
    return os.path.isdir(captures) and any(n.endswith(".png") for n in os.listdir(captures))


def krel_of_this_test():
    """The game this test's command started: it holds the command's lock."""
    lock = os.path.join(FB, "play.lock")
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            # Any name, of any process: bytes, which need not be UTF-8.
            with open(f"/proc/{name}/comm", "rb") as f:
                if f.read().strip() != b"krel":
                    continue
            fds = os.listdir(f"/proc/{name}/fd")
        except OSError:
            continue
        for fd in fds:
            try:
                if os.path.samefile(f"/proc/{name}/fd/{fd}", lock):
                    return int(name)
            except OSError:
                pass
    return None


# Each step, as a row reaches it (HOLD names it): where the terminal's output of the row
# starts, the step's session (none for the package check, which runs in the command's own)
# and the process that shows it is there (the stand-in, or the game).
def reach(term, step, extra=""):
    clean()
    mark = len(term.seen)
    term.type(f"HOLD={step} {extra} bash scripts/play.sh 2>{ERR}")
    if step == "game":
        within(first_capture, "the run did not start")
        within(krel_of_this_test, "the game is not found")
        pid = krel_of_this_test()
    else:
        pid = held()
    return mark, None if step == "check" else session_of(pid), pid


PHASES = {"check": "the package check", "build": "the build", "demo": "the writing of the demo data",
          "game": "the run", "sheet": "the contact sheet"}
LONG_RUN = "KREL_RUN_LIMIT_MS=36000000"


def game_ends_saying(name, code, said):
    """The game's own line, then the command's, end the error output: before them only the
    text screen the game leaves as it ends."""
    return re.search(
        rf"(\A|\n)krel: {name}: the run was cut short at [0-9.]+ s of game time; the game quit "
        rf"and the program ends with {code}\n" + re.escape(
            f"Interrupted by {name} during the run: {KEPT}; this run's pictures so far are in "
            f"{OUT}.new/captures and its sound in {OUT}.new/sound.wav.") + r"\n\Z", said)


def stopped(term, step, row, extra=""):
    """Reaches the step and presses Ctrl-Z: the shell says the job stopped, and every process of
    the step is stopped. Returns where the row's output starts and the step's session."""
    mark, session, _ = reach(term, step, LONG_RUN if step == "game" else extra)
    term.key(b"\x1a")
    term.expect(r"Stopped", f"{row}: the shell does not say the job stopped", mark)
    within(lambda: members(session) and all(s == "T" for s in members(session).values()),
           f"{row}: every process of the step is stopped")
    return mark, session


# How long the build and the sheet stay stopped: longer than the time the build is said to take.
STOP = 5


def stopped_then_fg(term, step):
    row = f"Ctrl-Z then fg during {PHASES[step]}"
    mark, session = stopped(term, step, row)
    before = count() if step != "game" else 0
    if step != "game":
        time.sleep(STOP)
    term.type("fg")
    within(lambda: all(s != "T" for s in members(session).values()),
           f"{row}: the step goes on after fg")
    if step == "game":
        term.key(b"\x03")
    else:
        within(lambda: count() > before, f"{row}: the step counts on after fg")
        open(GO, "w").close()
    status = term.status()
    if step == "game":
        if status != 130 or not game_ends_saying("SIGINT", 130, err()):
            fail(f"{row}, then Ctrl-C: ended with {status}, said {err()!r}")
    elif status != 0 or err():
        fail(f"{row}: the command ended with {status}, said {err()!r}")
    if step == "build":
        built = re.compile(r"^Built in (\d+) s\.", re.M).search(term.seen, mark)
        if not built or int(built.group(1)) >= STOP:
            fail(f"{row}: the build's time counts the stop of {STOP} s: {built and built.group(0)}")
    if step == "sheet" and not os.path.exists(os.path.join(OUT, "sheet.png")):
        fail(f"{row}: no sheet was made after the stop")
    nothing_left(session, row)


def stopped_twice(term):
    """Ctrl-Z, fg, Ctrl-Z, fg in the build: each Ctrl-Z stops every process of the step with the
    command, each fg lets them go on, and the command then ends as it would have."""
    row = "Ctrl-Z, fg, Ctrl-Z, fg during the build"
    _, session = stopped(term, "build", row)
    for turn in ("first", "second"):
        term.type("fg")
        within(lambda: all(s != "T" for s in members(session).values()),
               f"{row}: the step goes on after the {turn} fg")
        if turn == "first":
            mark = len(term.seen)
            term.key(b"\x1a")
            term.expect(r"Stopped", f"{row}: the shell does not say the job stopped again", mark)
            within(lambda: members(session) and all(s == "T" for s in members(session).values()),
                   f"{row}: every process of the step is stopped by the second Ctrl-Z")
    before = count()
    within(lambda: count() > before, f"{row}: the step counts on after the second fg")
    open(GO, "w").close()
    status = term.status()
    if status != 0 or err():
        fail(f"{row}: the command ended with {status}, said {err()!r}")
    nothing_left(session, row)


def stopped_then_killed(term, step):
    row = f"Ctrl-Z then kill %1 during {PHASES[step]}"
    _, session = stopped(term, step, row)
    mark = len(term.seen)
    # The shell takes the job for running once it has seen it go on, then waits for it. Until
    # `wait` has the job's status, the shell runs builtins only: once a program or subshell of
    # its own has ended, it would say a job that has ended meanwhile and forget it, and `wait`
    # would find no job (127).
    term.type(f'kill %1; while jobs -s >{LISTED} && [[ -s {LISTED} ]]; do read -t 0.05 <>{IDLE}; '
              'done; wait %1; echo "status=$?"')
    status = int(term.expect(r"^status=(\d+)", f"{row}: the command ends", mark).group(1))
    if status != 143:
        fail(f"{row}: the command ended with {status}")
    if step == "sheet":
        said_alone(f"Interrupted by SIGTERM during the contact sheet: this run's pictures are in "
                   f"{OUT}/captures and its sound in {OUT}/sound.wav; no contact sheet was made", row)
        if os.path.exists(os.path.join(OUT, "sheet.png")):
            fail(f"{row}: a sheet was made after all")
    elif step == "game":
        if not game_ends_saying("SIGTERM", 143, err()):
            fail(f"{row}: said {err()!r}")
    else:
        said_alone(f"Interrupted by SIGTERM during {PHASES[step]}: {KEPT}", row)
    nothing_left(session, row)


def quit_key(term, step, key=b"\x1c", name="SIGQUIT", code=131):
    keys = "Ctrl-C" if code == 130 else "Ctrl-\\"
    row = f"{keys} during {PHASES[step]}"
    mark, session, pid = reach(term, step, LONG_RUN if step == "game" else "")
    term.key(key)
    status = term.status()
    if status != code:
        fail(f"{row}: the command ended with {status}")
    if step == "game":
        if not game_ends_saying(name, code, err()):
            fail(f"{row}: said {err()!r}")
    elif step == "sheet":
        said_alone(f"Interrupted by {name} during the contact sheet: this run's pictures are in "
                   f"{OUT}/captures and its sound in {OUT}/sound.wav; no contact sheet was made", row)
    else:
        said_alone(f"Interrupted by {name} during {PHASES[step]}: {KEPT}", row)
    if os.path.exists(INSTALLED):
        fail(f"{row}: packages were installed")
    if step == "check":
        within(lambda: proc_stat(pid) is None, f"{row}: the check ends")
        within(lock_free, f"{row}: the build folder's lock is free")
    else:
        nothing_left(session, row)


def parent_sees(env, sig, returncode):
    """The command's parent sees how it ended: by SIGINT itself (a shell loop or a caller that
    checks for it stops), or with 131 for SIGQUIT, whose end by the signal would dump a core."""
    row = f"{signal.Signals(sig).name} to the command during the build"
    clean()
    with open(ERR, "w") as said:
        command = subprocess.Popen(["bash", "scripts/play.sh"], cwd=CO, env=dict(env, HOLD="build"),
                                   stdout=subprocess.DEVNULL, stderr=said, start_new_session=True)
    session = session_of(held())
    os.killpg(command.pid, sig)
    try:
        ended = command.wait(SLOW)
    except subprocess.TimeoutExpired:
        command.kill()
        fail(f"{row}: the command did not end")
    if ended != returncode:
        fail(f"{row}: its parent sees {ended}, not {returncode}")
    said_alone(f"Interrupted by {signal.Signals(sig).name} during the build: {KEPT}", row)
    nothing_left(session, row)


def xauth(path, line):
    """Writes a line of xauth's into the authority file PATH, through its input: a cookie on
    its command line would be anyone's to read."""
    if not os.path.exists(path):
        write(path, "", 0o600)  # xauth would say that the file is missing
    subprocess.run(["xauth", "-f", path, "source", "-"], input=f"{line}\n".encode(), check=True)


def stuck_display(term):
    """Two Ctrl-C end a window game whose X server has stopped answering, in one line."""
    row = "two Ctrl-C with the game's X server stopped"
    # The server lets in only the clients that show its cookie, a random one of the test's: anyone
    # else on the machine could type into the game's window or read it. It takes every cookie in
    # its file, whatever display it names.
    cookie = os.urandom(16).hex()
    xauth(os.path.join(WORK, "x-server"), f"add :0 . {cookie}")
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-auth",
                             os.path.join(WORK, "x-server"), "-screen", "0", "1024x768x24"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        number = xvfb.stdout.readline().decode().strip()
        if not number:
            fail("Xvfb did not start")
        authority = os.path.join(WORK, "xauthority")
        xauth(authority, f"add :{number} . {cookie}")
        probe = subprocess.run([sys.executable, os.path.join(HERE, "tests", "scripts", "x_probe.py"),
                                number])
        if probe.returncode != 0:
            fail(f"display :{number} did not refuse a client without its cookie "
                 f"(x_probe.py ended with {probe.returncode})")
        clean()
        captures = os.path.join(WORK, "window-captures")
        shutil.rmtree(captures, ignore_errors=True)
        term.type(f"DISPLAY=:{number} XAUTHORITY={authority} SDL_AUDIODRIVER=dummy "
                  f"KREL_CAPTURE={captures} KREL_CAPTURE_FRAMES=every:1 {LONG_RUN} "
                  f"bash scripts/play.sh 2>{ERR}")
        within(lambda: os.path.isdir(captures) and len(os.listdir(captures)) > 2,
               f"{row}: the window game did not start")
        xvfb.send_signal(signal.SIGSTOP)
        # The game's main thread waits on its display, which no longer answers: it stays there.
        game = krel_of_this_test()

        def on_display():
            try:
                with open(f"/proc/{game}/wchan") as f:
                    return f.read().startswith("poll_schedule_timeout")
            except OSError:
                return False
        within(on_display, f"{row}: the game does not wait on its display")
        # Ctrl-C again and again, as a player presses it, until the game says it ends: two the
        # listener or the game has not yet taken are one, so the test cannot tell which press
        # is the second. Every press after the first is one more, which the line must say.
        term.key(b"\x03")
        end = time.monotonic() + SLOW

        def said_or_gone():
            return "ends at once" in err() or krel_of_this_test() is None
        while not said_or_gone():
            if time.monotonic() > end:
                fail(f"{row}: the game did not end at the presses of {SLOW} s")
            time.sleep(0.5)
            if not said_or_gone():
                term.key(b"\x03")
        status = term.status()
        if status != 130 or not re.fullmatch(r"krel: [^\n]*SIGINT[^\n]*ends at once with 130\n", err()):
            fail(f"{row}: the command ended with {status}, said {err()!r}")
        within(lambda: krel_of_this_test() is None, f"{row}: the game ends")
        within(lock_free, f"{row}: the build folder's lock is free")
    finally:
        # Asked to end, not killed outright, which would leave its socket behind.
        xvfb.terminate()
        xvfb.send_signal(signal.SIGCONT)
        xvfb.wait()


# Every process the test starts carries its mark in its environment, whatever session or group
# it makes for itself: the clean-up ends what the test started, and nothing else, whatever the
# code under test says or does.
MARK = f"{os.getpid()}.{time.monotonic_ns()}"


def environment_bounds(pid):
    """Where process PID's environment starts and ends ((0, 0) while it has none in place); None
    once it has ended (a zombie holds nothing) or when it is a kernel thread."""
    with open(f"/proc/{pid}/stat", "rb") as f:
        fields = f.read().rsplit(b")", 1)[1].split()
    if fields[0] in (b"Z", b"X") or int(fields[6]) & 0x200000:
        return None
    return int(fields[47]), int(fields[48])


def marked(pid):
    """True when process PID carries this test's mark. Its environment is judged by the image
    whose bounds /proc/PID/stat gives before and after the read: an exec between the two reads
    changes them, and a process ends with its state. Between the halves of an exec, and as it
    ends, a process shows no environment yet (no bounds) or only the first part of it: it is
    looked at again, for a few seconds at most, until its whole environment is read or it has
    ended. One whose environment is empty indeed (its bounds in place and equal) is not the
    test's, at once."""
    entry = f"PLAY_TEST_MARK={MARK}".encode()
    for _ in range(300):
        try:
            before = environment_bounds(pid)
            if before is None:
                return False
            with open(f"/proc/{pid}/environ", "rb") as f:
                environment = f.read()
            # bash, as it starts, parts each name from its value in place, for a moment, with a NUL.
            entries = environment.split(b"\0")
            if entry in entries or any(b"=".join(pair) == entry for pair in zip(entries, entries[1:])):
                return True
            after = environment_bounds(pid)
        except OSError:
            return False
        if after is None:
            return False
        # Read whole, from one image whose environment is in place.
        if before == after and after != (0, 0) and after[1] - after[0] == len(environment):
            return False
        time.sleep(0.01)
    return False


def started():
    """The processes that carry this test's mark."""
    return [int(name) for name in os.listdir("/proc")
            if name.isdigit() and int(name) != os.getpid() and marked(name)]


def end_started():
    """Ends outright what the test started, looking again at what one started meanwhile."""
    for _ in range(50):
        pids = started()
        if not pids:
            return
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.1)


def named_oddly(env):
    """A program may give itself any name (here through the file it was started from): one that
    holds a line feed, a ")", spaces and a byte that is no UTF-8 is read whole, its state and
    session right, and found among the test's processes. It reads a pipe that only this test
    writes to, so that it ends with the test, whatever ends it."""
    name = b"a) b\n) \x80c"
    path = os.path.join(os.fsencode(WORK), name)
    os.symlink(shutil.which("cat"), path)
    proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, env=env)
    try:
        def asleep():
            # As ps, a reader of its own, sees it, once it runs under the name.
            with open(f"/proc/{proc.pid}/comm", "rb") as f:
                if f.read() != name + b"\n":
                    return False
            state = subprocess.run(["ps", "-o", "stat=", "-p", str(proc.pid)],
                                   capture_output=True, text=True).stdout
            return state.startswith("S")
        within(asleep, "the oddly named process sleeps")
        session = os.getsid(0)
        if proc_stat(proc.pid) != ("S", session) or session_of(proc.pid) != session:
            fail(f"the oddly named process is read as {proc_stat(proc.pid)}, not asleep in {session}")
        if members(session).get(proc.pid) != "S":
            fail("the oddly named process is not found among its session's members")
        if proc.pid not in started():
            fail("the oddly named process is not found among what the test started")
        if krel_of_this_test() is not None:
            fail("a game is found where none runs")
    finally:
        proc.kill()
        proc.wait()
        proc.stdin.close()


def main():
    set_up()
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY") and not k.startswith("KREL_")}
    env.update(PATH=f"{BIN}:{os.environ['PATH']}", BIN=BIN, HELD=HELD, GO=GO, COUNT=COUNT,
               HOLD="", KREL_RUN_LIMIT_MS="2000", TERM="dumb", PLAY_TEST_MARK=MARK)
    term = Terminal(env)
    try:
        named_oddly(env)
        print("a process whose name holds a line feed, a \")\", spaces and a byte that is no UTF-8 is read whole")
        # A first whole run, so that there is an earlier run to keep.
        term.type(f"bash scripts/play.sh 2>{ERR}")
        if term.status() != 0:
            fail(f"the first run failed: {err()}")
        for step in ("build", "game", "sheet"):
            stopped_then_fg(term, step)
            stopped_then_killed(term, step)
        stopped_twice(term)
        print("Ctrl-Z stops the step with the command; fg lets it go on, kill %1 ends it in one line")
        for step in ("check", "build", "demo", "game", "sheet"):
            quit_key(term, step)
        quit_key(term, "check", b"\x03", "SIGINT", 130)
        print("Ctrl-\\ ends the command and its step in one line; a check cut short installs nothing")
        parent_sees(env, signal.SIGINT, -signal.SIGINT)
        parent_sees(env, signal.SIGQUIT, 131)
        print("the command's parent sees it ended by SIGINT, or with 131 for SIGQUIT")
        stuck_display(term)
        print("two Ctrl-C end a game whose display has stopped answering, in one line")
    except Failure as failure:
        term.read()
        print(term.seen[-3000:], file=sys.stderr)
        print(failure, file=sys.stderr)
        return 1
    finally:
        term.close()
        end_started()
        shutil.rmtree(WORK, ignore_errors=True)
    return 0


sys.exit(main())
