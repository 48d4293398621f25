# Summary of interleaved rounds: lines "ROUND:TOOL SECONDS" in, one line out: the median time of the first
# tool and of the second (brevlin and sheet_vips unless named after the file), and the median, lowest and
# highest of the per-round ratios first / second.
import statistics
import sys

times = {}
for line in open(sys.argv[1]):
    key, value = line.split()
    round_, tool = key.split(":")
    times.setdefault(tool, {})[round_] = float(value)
first, second = sys.argv[2:4] if len(sys.argv) >= 4 else ("brevlin", "sheet_vips")
ours, theirs = times[first], times[second]
ratios = [ours[r] / theirs[r] for r in ours if r in theirs]
print("%.3f %.3f %.2f %.2f %.2f" % (statistics.median(ours.values()), statistics.median(theirs.values()),
                                    statistics.median(ratios), min(ratios), max(ratios)))
