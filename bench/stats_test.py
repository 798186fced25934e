#!/usr/bin/env python3
"""Checks of the bench's statistics (bench/stats.py) against cases whose
answer is known exactly. Run by ctest (bench_stats); quick."""

import math
import random
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import stats  # noqa: E402


class QuantileTest(unittest.TestCase):
    def test_linear_rule(self):
        cases = [([5], 0.5, 5), ([1, 2], 0.5, 1.5), ([1, 2, 3, 4, 5], 0.0, 1), ([1, 2, 3, 4, 5], 1.0, 5),
                 ([1, 2, 3, 4, 5], 0.25, 2), ([0, 10], 0.025, 0.25), ([0, 10, 20], 0.975, 19.5)]
        for ordered, q, expected in cases:
            with self.subTest(ordered=ordered, q=q):
                self.assertAlmostEqual(stats.quantile(ordered, q), expected)

    def test_empty_is_an_error(self):
        with self.assertRaises(ValueError):
            stats.quantile([], 0.5)


class BootstrapTest(unittest.TestCase):
    def test_three_values_give_the_exact_distribution_of_the_median(self):
        # Resampling {1, 2, 3} three times: the median is 1 when at least two
        # draws are 1, which has probability 3 * (1/3)^2 * (2/3) + (1/3)^3 =
        # 7/27; 3 likewise; 2 the remaining 13/27. So the 2.5 % and 97.5 %
        # points are 1 and 3, and the frequencies must match.
        medians = stats.bootstrap_medians([1, 2, 3], resamples=27000, seed=1)
        for value, expected in ((1, 7 / 27), (2, 13 / 27), (3, 7 / 27)):
            with self.subTest(value=value):
                frequency = medians.count(value) / len(medians)
                # Binomial standard error at 27,000 draws is under 0.0031.
                self.assertLess(abs(frequency - expected), 0.012)
        estimate, low, high = stats.median_interval([1, 2, 3])
        self.assertEqual((estimate, low, high), (2, 1, 3))

    def test_constant_sample_has_no_width(self):
        self.assertEqual(stats.median_interval([1.04] * 15), (1.04, 1.04, 1.04))

    def test_width_follows_the_normal_theory_for_a_large_sample(self):
        # The median of n normal values has standard error about
        # sqrt(pi / 2) * sigma / sqrt(n); the 95 % interval is about
        # 2 * 1.96 times that wide.
        draw = random.Random(7)
        values = [draw.gauss(10.0, 1.0) for _ in range(400)]
        estimate, low, high = stats.median_interval(values, resamples=4000)
        expected = 2 * 1.96 * math.sqrt(math.pi / 2) / math.sqrt(400)
        self.assertLess(low, estimate)
        self.assertLess(estimate, high)
        self.assertLess(abs((high - low) - expected) / expected, 0.25)
        self.assertLess(abs(estimate - 10.0), 0.2)

    def test_seeded_so_the_same_rounds_give_the_same_interval(self):
        values = [1.01, 0.97, 1.10, 1.03, 0.99, 1.05, 1.02]
        self.assertEqual(stats.median_interval(values), stats.median_interval(list(values)))
        self.assertNotEqual(stats.bootstrap_medians(values, 50, seed=1), stats.bootstrap_medians(values, 50, seed=2))

    def test_interval_stays_inside_the_sample(self):
        values = [3.0, 1.0, 2.0, 10.0, 4.0]
        _, low, high = stats.median_interval(values)
        self.assertGreaterEqual(low, 1.0)
        self.assertLessEqual(high, 10.0)


class VerdictTest(unittest.TestCase):
    def test_a_goal_is_met_only_when_the_upper_bound_is_under_it(self):
        cases = [((1.00, 0.98, 1.02), 1.05, True), ((1.00, 0.98, 1.06), 1.05, False),
                 ((1.10, 1.07, 1.12), 1.05, False), ((1.00, 0.98, 1.05), 1.05, False)]
        for (estimate, low, high), limit, met in cases:
            with self.subTest(interval=(low, high), limit=limit):
                self.assertEqual(stats.Verdict(estimate, low, high, 15).at_most(limit), met)

    def test_within_needs_both_bounds_inside(self):
        cases = [((0.5, -1.0, 2.0), True), ((0.5, -3.5, 2.0), False), ((2.9, 2.5, 3.1), False)]
        for (estimate, low, high), met in cases:
            with self.subTest(interval=(low, high)):
                self.assertEqual(stats.Verdict(estimate, low, high, 15).within(3.0), met)

    def test_no_values_no_verdict(self):
        self.assertIsNone(stats.verdict([]))


if __name__ == "__main__":
    unittest.main()
