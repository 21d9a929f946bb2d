#!/usr/bin/env python3
"""names_bench.py [SCRATCH]: times actions whose every file needs a free name, through
pairloom-headless: "Move to Folder" of 1,000 and of 4,000 copies that share one name into one
folder, and "Move to Trash" of 4,000 such copies. Each copy takes the first free
"name (N).ext", so the time per copy must not grow with the copies already placed: move 4000
/ move 1000 stays near 4.

Each run makes a tree of COUNT + 1 copies of c.bin, one folder each (make_tree.py
--same-name), in a scratch folder of its own, scans it in deep mode and times the request of
the action on every copy but the first, request to answer. The trash is the home trash of a
private XDG_DATA_HOME in the same scratch folder, so SCRATCH (default the system's temporary
folder) must be on a disk, not tmpfs, whose trash the program refuses. Everything made is
removed at the end.

Environment: RUNS (default 3), HEADLESS (default build/release/bin/pairloom-headless),
BASELINE (another build of pairloom-headless: each case runs on both, interleaved, and the
ratio this / baseline is printed).
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from delete_bench import Host

here = os.path.dirname(os.path.abspath(__file__))
CASES = (("move", 1000), ("move", 4000), ("trash", 4000))


def one_run(headless, scratch, action, count):
    """Seconds from the request to its answer."""
    run = tempfile.mkdtemp(prefix="run-", dir=scratch)
    try:
        tree, home, destination = (os.path.join(run, name) for name in ("tree", "home", "dest"))
        subprocess.run([sys.executable, os.path.join(here, "make_tree.py"), tree,
                        "--same-name", str(count + 1)], check=True, stdout=subprocess.DEVNULL)
        os.makedirs(destination)
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"), TMPDIR=run)
        os.sync()
        host = Host(headless, env)
        try:
            host.call("event.listen", {"event": "scan_complete"})
            host.call("advanced_scan", {"path": tree, "mode": "deep", "exclusions": [],
                                        "fileTypes": ["all"]})
            host.wait_for("scan_complete")
            request_id = host.send("handle_duplicates", {
                "selection": {"fileTypes": ["all"]}, "action": action,
                "destDir": destination if action == "move" else None, "fileTypes": ["all"]})
            start = time.perf_counter()
            reply = host.answer(request_id)
            seconds = time.perf_counter() - start
        finally:
            host.close()
        if reply["failedPaths"]:
            raise RuntimeError("%d not handled, first: %s" % (len(reply["failedPaths"]),
                                                              reply["failures"][0]))
        placed = destination if action == "move" else os.path.join(home, "data", "Trash", "files")
        if len(os.listdir(placed)) != count:
            raise RuntimeError("%d files in %s, not %d" % (len(os.listdir(placed)), placed, count))
        return seconds
    finally:
        shutil.rmtree(run, ignore_errors=True)


def main():
    if len(sys.argv) > 2 or (len(sys.argv) == 2 and not os.path.isdir(sys.argv[1])):
        print(__doc__, file=sys.stderr)
        return 2
    parent = sys.argv[1] if len(sys.argv) == 2 else tempfile.gettempdir()
    runs = int(os.environ.get("RUNS", "3"))
    hosts = {"this": os.environ.get("HEADLESS",
                                    os.path.join(here, "..", "build/release/bin/pairloom-headless"))}
    if os.environ.get("BASELINE"):
        hosts["baseline"] = os.environ["BASELINE"]
    for host in hosts.values():
        if not os.access(host, os.X_OK):
            print("%s is missing (build the release preset)" % host, file=sys.stderr)
            return 1
    scratch = tempfile.mkdtemp(prefix="names-bench-", dir=parent)
    times = {(name, case): [] for name in hosts for case in CASES}
    try:
        for run in range(runs):
            for case in CASES:
                for name, host in hosts.items():
                    seconds = one_run(host, scratch, *case)
                    times[(name, case)].append(seconds)
                    print("run %d, %s: %s %d copies %.3f s" % (run + 1, name, *case, seconds),
                          flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    median = {key: statistics.median(values) for key, values in times.items()}
    print("median of %d runs; %d cores, load average %.2f" % (runs, os.cpu_count(),
                                                            os.getloadavg()[0]))
    for name in hosts:
        figures = ", ".join("%s %d %.3f s" % (*case, median[(name, case)]) for case in CASES)
        ratio = median[(name, CASES[1])] / median[(name, CASES[0])]
        print("  %s: %s; move 4000 / move 1000 %.2f" % (name, figures, ratio))
    if "baseline" in hosts:
        print("  this / baseline: " + ", ".join(
            "%s %d %.3f" % (*case, median[("this", case)] / median[("baseline", case)])
            for case in CASES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
