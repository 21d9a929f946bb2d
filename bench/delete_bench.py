#!/usr/bin/env python3
"""delete_bench.py TREE: times "Permanent Delete" of every surplus copy of TREE through
pairloom-headless, beside a parallel read of the bytes that the delete's checks compare.

Each run copies TREE aside twice (the delete is for real), scans one copy in deep mode
(which also warms the page cache), takes the page's Select All (get_all_duplicates: every
file but the first of each group), then times
  read:   read_bench over the selected files and the first file of each group, each once
          (after one untimed pass);
  request: the same request with an action that touches no file ("none"): decoding the
          request, finding the paths in the results, and the reply (it names every path);
  delete: one handle_duplicates "delete" request for the selection, request to answer;
  unlink: read_bench --unlink of the same selection in the other copy: the removals alone.
The checks cost about delete - unlink - request (a little more, as the request's reply is
the longer). It prints every run, the medians, and checks / read.

Environment: RUNS (default 5), HEADLESS (default build/release/bin/pairloom-headless),
READER (default build/release/bin/read_bench).
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))


class Host:
    """pairloom-headless on pipes, one request at a time."""

    def __init__(self, program, env):
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        env=env, text=True)
        self.next_id = 1

    def send(self, cmd, args):
        request_id = self.next_id
        self.next_id += 1
        self.process.stdin.write(json.dumps({"id": request_id, "cmd": cmd, "args": args}) + "\n")
        self.process.stdin.flush()
        return request_id

    def answer(self, request_id):
        for line in self.process.stdout:
            message = json.loads(line)
            if message.get("id") == request_id:
                if not message["ok"]:
                    raise RuntimeError(message["error"])
                return message["value"]
        raise RuntimeError("the host ended")

    def call(self, cmd, args):
        return self.answer(self.send(cmd, args))

    def wait_for(self, event):
        for line in self.process.stdout:
            if json.loads(line).get("event") == event:
                return
        raise RuntimeError("the host ended")

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=120)


def reader_ms(reader, paths, *options):
    out = subprocess.run([reader, *options], input="\n".join(paths) + "\n", capture_output=True,
                         text=True, check=True).stdout
    return float(out.split()[0])


def one_run(tree, headless, reader, scratch):
    copy, twin = os.path.join(scratch, "tree"), os.path.join(scratch, "twin")
    for folder in (copy, twin):
        shutil.rmtree(folder, ignore_errors=True)
        subprocess.run(["cp", "-a", tree, folder], check=True)
    home = os.path.join(scratch, "home")
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), TMPDIR=scratch)

    host = Host(headless, env)
    try:
        host.call("event.listen", {"event": "scan_complete"})
        host.call("advanced_scan", {"path": copy, "mode": "deep", "exclusions": [],
                                    "fileTypes": ["all"]})
        host.wait_for("scan_complete")
        groups = host.call("get_scan_page", {"page": 1, "pageSize": 1 << 40, "fileTypes": ["all"]})
        selected = host.call("get_all_duplicates", {"fileTypes": ["all"]})
        compared = selected + [g["files"][0] for g in groups]
        reader_ms(reader, compared)
        read = reader_ms(reader, compared)
        in_twin = [twin + path[len(copy):] for path in selected]
        reader_ms(reader, in_twin)
        unlink = reader_ms(reader, in_twin, "--unlink")

        def timed(action):
            request_id = host.send("handle_duplicates", {"paths": selected, "action": action,
                                                         "destDir": None, "fileTypes": ["all"]})
            start = time.perf_counter()
            reply = host.answer(request_id)
            return (time.perf_counter() - start) * 1000, reply

        timed("none")
        request, _ = timed("none")
        delete, reply = timed("delete")
    finally:
        host.close()
    return read, request, delete, unlink, len(selected), len(reply["failedPaths"]), len(groups)


def main():
    if len(sys.argv) != 2 or not os.path.isdir(sys.argv[1]):
        print(__doc__, file=sys.stderr)
        return 2
    tree = os.path.abspath(sys.argv[1])
    runs = int(os.environ.get("RUNS", "5"))
    headless = os.environ.get("HEADLESS", os.path.join(here, "..", "build/release/bin/pairloom-headless"))
    reader = os.environ.get("READER", os.path.join(here, "..", "build/release/bin/read_bench"))
    scratch = tempfile.mkdtemp(prefix="delete-bench-", dir=os.path.dirname(tree))
    figures = {"read": [], "request": [], "delete": [], "unlink": [], "checks": []}
    try:
        for run in range(runs):
            read, request, delete, unlink, selected, failed, groups = one_run(
                tree, headless, reader, scratch)
            checks = delete - unlink - request
            for name, value in zip(figures, (read, request, delete, unlink, checks)):
                figures[name].append(value)
            print(f"run {run + 1}: {groups} groups, {selected} selected, {failed} kept back; "
                  f"read {read:.0f} ms, request {request:.0f} ms, delete {delete:.0f} ms, "
                  f"unlink {unlink:.0f} ms, checks {checks:.0f} ms = {checks / read:.2f} x read",
                  flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    medians = {name: statistics.median(values) for name, values in figures.items()}
    ratios = statistics.median(c / r for c, r in zip(figures["checks"], figures["read"]))
    print(f"median of {runs}: " + ", ".join(f"{name} {value:.0f} ms" for name, value in medians.items())
          + f"; checks / read {ratios:.2f}; {os.cpu_count()} cores, "
          f"load average {os.getloadavg()[0]:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
