"""The bench's statistics: the median of paired rounds with a bootstrap
interval, and the verdict a goal gets from it.

Plain Python (random, statistics) so that the bench needs nothing beyond
the standard library, and seeded so that the same rounds always give the
same interval.
"""

import random
import statistics

SEED = 20261216
RESAMPLES = 10000
CONFIDENCE = 0.95


def median(values):
    return statistics.median(values)


def quantile(ordered, q):
    """The q-quantile of an ascending list, interpolating between its two
    nearest entries (the "linear" rule, numpy's default)."""
    if not ordered:
        raise ValueError("no values")
    position = q * (len(ordered) - 1)
    below = int(position)
    above = min(below + 1, len(ordered) - 1)
    return ordered[below] + (ordered[above] - ordered[below]) * (position - below)


def bootstrap_medians(values, resamples=RESAMPLES, seed=SEED):
    """The medians of `resamples` resamples (with replacement, same size) of
    `values`, in ascending order."""
    if not values:
        raise ValueError("no values")
    draw = random.Random(seed)
    values = list(values)
    count = len(values)
    medians = [statistics.median(draw.choices(values, k=count)) for _ in range(resamples)]
    medians.sort()
    return medians


def median_interval(values, confidence=CONFIDENCE, resamples=RESAMPLES, seed=SEED):
    """(median, low, high): the sample's median and the percentile bootstrap
    interval of the median at `confidence`."""
    medians = bootstrap_medians(values, resamples, seed)
    tail = (1 - confidence) / 2
    return statistics.median(values), quantile(medians, tail), quantile(medians, 1 - tail)


class Verdict:
    """A goal's verdict from an interval: met only when the whole interval
    keeps to the goal, not met when the whole interval breaks it; an
    interval that straddles the limit is not met either (it is not shown)."""

    def __init__(self, estimate, low, high, rounds):
        self.estimate, self.low, self.high, self.rounds = estimate, low, high, rounds

    def at_most(self, limit):
        return self.high < limit

    def within(self, limit):
        return -limit < self.low and self.high < limit


def verdict(values):
    if not values:
        return None
    estimate, low, high = median_interval(values)
    return Verdict(estimate, low, high, len(values))
