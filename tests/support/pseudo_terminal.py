#!/usr/bin/env python3
"""Runs a shell command on a pseudo-terminal that plays a terminal nobody
watches: it never answers a query, or answers the cursor position query
only after a delay. Prints, as one JSON object, what the command wrote to
the terminal, whether the terminal's settings were the same after it as
before, and how long it took.

Usage: pseudo_terminal.py [--answer-after SECONDS] [--keys TEXT]
                          [--keys-at-prompt TEXT] -- COMMAND
--keys are typed at once, --keys-at-prompt once "? " has been written.
"""
import argparse
import json
import os
import pty
import select
import termios
import time

CURSOR_QUERY = b"\x1b[6n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--answer-after", type=float, default=None)
    parser.add_argument("--keys", default="")
    parser.add_argument("--keys-at-prompt", default="")
    parser.add_argument("--timeout", type=float, default=30.0)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command

    start = time.monotonic()
    pid, master = pty.fork()
    if pid == 0:
        os.execvp("sh", ["sh", "-c", " ".join(command)])
    before = termios.tcgetattr(master)
    if args.keys:
        os.write(master, args.keys.encode())
    written = b""
    answer_due = None
    prompt_keys = args.keys_at_prompt.encode()
    answered = False
    status = None
    deadline = start + args.timeout
    while time.monotonic() < deadline:
        wait = 0.05
        ready, _, _ = select.select([master], [], [], wait)
        if ready:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                chunk = b""
            written += chunk
        if prompt_keys and b"? " in written:
            os.write(master, prompt_keys)
            prompt_keys = b""
        if (args.answer_after is not None and not answered and answer_due is None
                and CURSOR_QUERY in written):
            answer_due = time.monotonic() + args.answer_after
        if answer_due is not None and not answered and time.monotonic() >= answer_due:
            os.write(master, b"\x1b[5;1R")
            answered = True
        if status is None:
            done, code = os.waitpid(pid, os.WNOHANG)
            if done:
                status = os.waitstatus_to_exitcode(code)
                after = termios.tcgetattr(master)
                # What is still on its way from the terminal is read too.
                while select.select([master], [], [], 0.2)[0]:
                    try:
                        chunk = os.read(master, 4096)
                    except OSError:
                        break
                    if not chunk:
                        break
                    written += chunk
                break
    else:
        after = termios.tcgetattr(master)
        os.kill(pid, 9)
    print(json.dumps({
        "status": status,
        "seconds": round(time.monotonic() - start, 3),
        "same_settings": before == after,
        "queried": CURSOR_QUERY in written,
        "output": written.decode("latin-1"),
    }))


if __name__ == "__main__":
    main()
