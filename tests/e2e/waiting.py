"""Waiting on a condition with a deadline, for the end-to-end tests."""

import time

# How long the program may take to show something before a case fails: a
# deadline for waiting on a condition, never a delay of its own.
SETTLE_S = 10.0


def wait_until(predicate, timeout=SETTLE_S, poll=0.02):
    """The first true value of `predicate`, polling until `timeout` s have passed; None if never."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value or None
        time.sleep(poll)
