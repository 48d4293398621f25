# Summary of interleaved rounds: lines "ROUND:TOOL SECONDS" in, one line out: the median time of brevlin
# and of sheet_vips, and the median, lowest and highest of the per-round ratios brevlin / sheet_vips.
import statistics
import sys

times = {}
for line in open(sys.argv[1]):
    key, value = line.split()
    round_, tool = key.split(":")
    times.setdefault(tool, {})[round_] = float(value)
ours, theirs = times["brevlin"], times["sheet_vips"]
ratios = [ours[r] / theirs[r] for r in ours if r in theirs]
print("%.3f %.3f %.2f %.2f %.2f" % (statistics.median(ours.values()), statistics.median(theirs.values()),
                                    statistics.median(ratios), min(ratios), max(ratios)))
