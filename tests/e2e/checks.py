"""The report of the tests driven from outside the program: one line per
check, then "N passed, N failed"."""

import sys


class Checks:
    """check(condition, what) prints "ok" or "FAIL" and what was checked, and
    returns the condition; finish() prints the counts and ends the test,
    failed unless every check passed (and there was one)."""

    def __init__(self):
        self.results = []

    def __call__(self, condition, what):
        print(("ok    " if condition else "FAIL  ") + what, flush=True)
        self.results.append(bool(condition))
        return condition

    def finish(self):
        print("%d passed, %d failed" % (self.results.count(True), self.results.count(False)))
        sys.exit(0 if self.results and all(self.results) else 1)
