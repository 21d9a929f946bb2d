#!/usr/bin/env python3
"""delete_bench.py TREE: times "Permanent Delete" of every surplus copy of TREE through
pairloom-headless, and the checks it makes first, beside a parallel read of the bytes that
those checks compare.

Each run copies TREE aside (the delete is for real), flushes the copy to the disk as a tree
long in place would be, scans it in deep mode (which also warms the page cache), selects as the
page does after a scan (every file but the first of each group, sent as the selection's compact
form, which the host expands), then times
  read:    read_bench over the selected files and the first file of each group, each once
           (after one untimed pass);
  request: the delete request with an action that touches no file ("none"): expanding the
           selection, finding the paths in the results, and the reply that names every path;
  checked: the delete request while every selected file is immutable: every check runs in
           full, then each removal is refused and the reply names every path (timed the
           second time, as the request);
  delete:  the delete request itself, request to answer.
checks = checked - request is what the checks cost. It prints every run, the medians, and
checks / read. Needs root (the immutable flag) and a file system that keeps the flag.

Environment: RUNS (default 5), HEADLESS (default build/release/bin/pairloom-headless),
READER (default build/release/bin/read_bench).
"""
import fcntl
import struct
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


FS_IOC_GETFLAGS, FS_IOC_SETFLAGS, FS_IMMUTABLE_FL = 0x80086601, 0x40086602, 0x10


def set_immutable(paths, on):
    for path in paths:
        fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW)
        try:
            flags = struct.unpack("l", fcntl.ioctl(fd, FS_IOC_GETFLAGS, struct.pack("l", 0)))[0]
            flags = flags | FS_IMMUTABLE_FL if on else flags & ~FS_IMMUTABLE_FL
            fcntl.ioctl(fd, FS_IOC_SETFLAGS, struct.pack("l", flags))
        finally:
            os.close(fd)


def reader_ms(reader, paths):
    out = subprocess.run([reader], input="\n".join(paths) + "\n", capture_output=True, text=True,
                         check=True).stdout
    return float(out.split()[0])


def one_run(tree, headless, reader, scratch):
    copy = os.path.join(scratch, "tree")
    shutil.rmtree(copy, ignore_errors=True)
    subprocess.run(["cp", "-a", tree, copy], check=True)
    os.sync()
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
        generation = host.call("get_scan_page_head", {"page": 1, "pageSize": 1, "rows": 0,
                                                      "fileTypes": ["all"]})["generation"]
        compared = selected + [g["files"][0] for g in groups]
        reader_ms(reader, compared)
        read = reader_ms(reader, compared)

        def timed(action):
            selection = {"generation": generation, "fileTypes": ["all"]}
            request_id = host.send("handle_duplicates", {"selection": selection,
                                                         "action": action, "destDir": None,
                                                         "fileTypes": ["all"]})
            start = time.perf_counter()
            reply = host.answer(request_id)
            return (time.perf_counter() - start) * 1000, reply

        timed("none")
        request, _ = timed("none")
        set_immutable(selected, True)
        try:
            timed("delete")
            checked, refused = timed("delete")
        finally:
            set_immutable(selected, False)
        assert len(refused["failedPaths"]) == len(selected), "a removal was not refused"
        os.sync()
        delete, reply = timed("delete")
    finally:
        host.close()
    figures = {"read": read, "request": request, "checked": checked, "checks": checked - request,
               "delete": delete}
    return figures, len(selected), len(reply["failedPaths"]), len(groups)


def main():
    if len(sys.argv) != 2 or not os.path.isdir(sys.argv[1]):
        print(__doc__, file=sys.stderr)
        return 2
    tree = os.path.abspath(sys.argv[1])
    runs = int(os.environ.get("RUNS", "5"))
    headless = os.environ.get("HEADLESS", os.path.join(here, "..", "build/release/bin/pairloom-headless"))
    reader = os.environ.get("READER", os.path.join(here, "..", "build/release/bin/read_bench"))
    scratch = tempfile.mkdtemp(prefix="delete-bench-", dir=os.path.dirname(tree))
    runs_figures = []
    try:
        for run in range(runs):
            figures, selected, failed, groups = one_run(tree, headless, reader, scratch)
            runs_figures.append(figures)
            print(f"run {run + 1}: {groups} groups, {selected} selected, {failed} kept back; "
                  + ", ".join(f"{name} {value:.0f} ms" for name, value in figures.items())
                  + f"; checks / read {figures['checks'] / figures['read']:.2f}", flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    medians = {name: statistics.median(f[name] for f in runs_figures) for name in runs_figures[0]}
    ratio = statistics.median(f["checks"] / f["read"] for f in runs_figures)
    print(f"median of {runs}: " + ", ".join(f"{name} {value:.0f} ms" for name, value in medians.items())
          + f"; checks / read {ratio:.2f}; {os.cpu_count()} cores, "
          f"load average {os.getloadavg()[0]:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
