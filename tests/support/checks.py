"""Checks for the tests written in Python: each check counts as passed or
failed, prints what failed, and finish() prints the tally and ends with the
status a CTest test needs."""
import sys

_tally = {"passed": 0, "failed": 0}


def check(what, ok, detail=""):
    if ok:
        _tally["passed"] += 1
    else:
        _tally["failed"] += 1
        print(f"FAIL: {what}" + (f"\n  {detail}" if detail else ""))
    return ok


def finish():
    print(f"{_tally['passed']} passed, {_tally['failed']} failed")
    sys.exit(1 if _tally["failed"] else 0)


def folder_files(folder):
    """write(name, bytes) and read(name) -> bytes, for the files of `folder`."""
    import os

    def write(name, data):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    def read(name):
        with open(os.path.join(folder, name), "rb") as f:
            return f.read()

    return write, read


def program_in(build, name, folder):
    """run(*args, edition="FlagQuoted") -> (status, standard error) of the
    program `name` of an edition's build, run in `folder`."""
    import subprocess

    def run(*args, edition="FlagQuoted"):
        done = subprocess.run([f"{build}/{edition}/{name}", *args], capture_output=True, cwd=folder)
        return done.returncode, done.stderr.decode()

    return run
