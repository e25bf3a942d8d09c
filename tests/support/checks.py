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
