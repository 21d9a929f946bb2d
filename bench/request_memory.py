#!/usr/bin/env python3
"""request_memory.py: the headless host's memory through one large handle_duplicates request.

    python3 bench/request_memory.py [--host PATH] [--megabytes N]

Starts pairloom-headless (default build/release/bin/pairloom-headless) in a private home,
scans a small tree so that results exist, then sends one "delete" request whose paths (about
N MB of text, default 300) are in no group, so that no file is touched and the reply names
every path. Samples the process's resident size every 5 ms and prints one JSON line: the
resident size before the request, its peak, and what stays one second after the reply (MB).
"""
import argparse
import json
import os
import sys
import tempfile
import threading
import time

from host_memory import Host, status_kb

HERE = os.path.dirname(os.path.abspath(__file__))


def resident_mb(pid):
    return status_kb(pid, "VmRSS") / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default=os.path.join(HERE, "..", "build/release/bin/pairloom-headless"))
    parser.add_argument("--megabytes", type=int, default=300)
    options = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="request-memory-") as home:
        host = Host(options.host, home)
        tree = os.path.join(home, "tree")
        for name in ("a", "b"):
            os.makedirs(os.path.join(tree, name))
            with open(os.path.join(tree, name, "f"), "w") as f:
                f.write("copy " * 100)

        host.call("event.listen", {"event": "scan_complete"})
        host.call("advanced_scan", {"path": tree, "mode": "deep", "exclusions": [], "fileTypes": ["all"]})
        host.wait_for(lambda m: m.get("event") == "scan_complete")
        time.sleep(0.5)
        pid = host.process.pid
        before = resident_mb(pid)

        folder = os.path.join(tree, "x" * 60)
        count = options.megabytes * (1 << 20) // (len(folder) + 20)
        paths = ["%s/%012d.txt" % (folder, i) for i in range(count)]
        samples, done = [], threading.Event()

        def sample():
            while not done.is_set():
                samples.append(resident_mb(pid))
                time.sleep(0.005)

        sampler = threading.Thread(target=sample)
        sampler.start()
        ident = host.send("handle_duplicates", {"paths": paths, "action": "delete", "destDir": None,
                                                "fileTypes": ["all"]})
        del paths
        reply = host.wait_for(lambda m: m.get("id") == ident)
        assert reply["ok"] and len(reply["value"]["failedPaths"]) == count, "unexpected reply"
        del reply
        time.sleep(1.0)
        done.set()
        sampler.join()
        after = resident_mb(pid)
        host.end()
        print(json.dumps({"paths": count, "before_mb": round(before, 1),
                          "peak_mb": round(max(samples + [after]), 1), "after_mb": round(after, 1)}))
        return 0


if __name__ == "__main__":
    sys.exit(main())
