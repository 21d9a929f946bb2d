#!/usr/bin/env python3
"""Drives the headless host through scans whose trees once misled it: a file bound onto a
second name in the tree is no copy of itself, a host with few open files finds every group
all the same, and a rescan after trashing the copies finds no copy in the trash.

Usage: scan_script_test.py PATH/TO/pairloom-headless
A case that needs root to mount says so and is skipped; the script exits 77 when every
case was skipped.
"""
import os
import resource
import shutil
import subprocess
import sys
import tempfile

from duplicate_actions_script_test import Host
from private_session import private_environment, write

SKIPPED = 77


def scan(host, root, mode):
    assert host.call("advanced_scan", {"path": root, "mode": mode, "exclusions": [],
                                       "fileTypes": ["all"]}) is None
    host.wait_for_event("scan_complete")
    summary = host.call("get_scan_summary", {"fileTypes": ["all"]})
    groups = host.call("get_scan_page", {"page": 1, "pageSize": 100000, "fileTypes": ["all"]})
    assert summary["totalGroups"] == len(groups), (summary, len(groups))
    return groups


def group_files(groups):
    return sorted(sorted(group["files"]) for group in groups)


def bound_file_is_no_copy(program, root):
    if os.geteuid() != 0:
        print("skipped: a bind mount needs root")
        return False
    tree = os.path.join(root, "bound")
    only, view = os.path.join(tree, "a", "only.dat"), os.path.join(tree, "b", "view.dat")
    write(only, "the only copy " * 350)
    write(view, "")
    write(os.path.join(tree, "c", "one.txt"), "a real pair " * 100)
    write(os.path.join(tree, "d", "two.txt"), "a real pair " * 100)
    if subprocess.run(["mount", "--bind", only, view]).returncode != 0:
        print("skipped: mount --bind failed")
        return False
    try:
        host = Host(program, private_environment(os.path.join(root, "bound-session")))
        host.call("event.listen", {"event": "scan_complete"})
        for mode in ("deep", "fast"):
            groups = scan(host, tree, mode)
            assert group_files(groups) == [[os.path.join(tree, "c", "one.txt"),
                                            os.path.join(tree, "d", "two.txt")]], (mode, groups)
        assert host.close() == 0
    finally:
        subprocess.run(["umount", view])
    with open(only) as f:
        assert f.read() == "the only copy " * 350
    return True


def few_open_files_find_every_group(program, root):
    tree = os.path.join(root, "pairs")
    pairs = 1500
    for i in range(pairs):
        content = f"pair {i} " * (20 + i % 50)
        write(os.path.join(tree, f"p{i}", "a.txt"), content)
        write(os.path.join(tree, f"p{i}", "b.txt"), content)

    # The host inherits the limit, and cannot raise it past the hard one: the last case.
    resource.setrlimit(resource.RLIMIT_NOFILE, (128, 128))
    host = Host(program, private_environment(os.path.join(root, "pairs-session")))
    host.call("event.listen", {"event": "scan_complete"})
    for mode in ("deep", "fast"):
        groups = scan(host, tree, mode)
        assert len(groups) == pairs, (mode, len(groups))
    assert host.close() == 0
    return True


def trashed_copies_are_no_copies(program, root):
    session = os.path.join(root, "trash-session")
    env = private_environment(session)
    home = env["HOME"]
    photo = "a photo " * 400
    for name in ("img9.jpg", os.path.join("backup", "img9.jpg"), os.path.join("old", "img9.jpg")):
        write(os.path.join(home, "Pictures", name), photo)
    host = Host(program, env)
    host.call("event.listen", {"event": "scan_complete"})
    # The session holds the home and the home trash ($XDG_DATA_HOME/Trash) side by side.
    [group] = scan(host, session, "deep")
    assert len(group["files"]) == 3, group
    reply = host.call("handle_duplicates", {"paths": group["files"][1:], "action": "trash",
                                            "destDir": None, "fileTypes": ["all"]})
    assert reply["failedPaths"] == [], reply
    assert len(os.listdir(os.path.join(env["XDG_DATA_HOME"], "Trash", "files"))) == 2
    for mode in ("deep", "fast"):
        assert scan(host, session, mode) == [], mode
    assert host.close() == 0
    return True


def too_few_open_files_end_the_scan(program, root):
    if os.environ.get("PAIRLOOM_SANITIZED"):
        # The sanitizers' runtime opens files of its own (the process's memory map) and takes
        # a healthy pointer for a broken one when it cannot.
        print("skipped: a scan with one descriptor to spare, as the sanitizers need more")
        return False
    # A tree of folders (the walk holds one folder while it opens the next) and a flat one
    # (the walk ends; the comparison holds one folder while it opens the files).
    nested, flat = os.path.join(root, "nested"), os.path.join(root, "flat")
    for tree in (os.path.join(nested, "a"), os.path.join(nested, "b"), flat):
        for name in ("x.txt", "y.txt"):
            write(os.path.join(tree, name), "the same " * 50)

    # Standard input, output and error, and one descriptor to spare, for good.
    host = Host(program, private_environment(os.path.join(root, "starved-session")), open_files=4)
    host.call("event.listen", {"event": "scan_complete"})
    # The host's own wait for an event times out where the scan would wait for ever.
    for tree in (nested, flat, nested):
        assert host.call("advanced_scan", {"path": tree, "mode": "deep", "exclusions": [],
                                           "fileTypes": ["all"]}) is None
        payload = host.wait_for_event("scan_complete")["payload"]
        assert payload == {"error": "The scan stopped: the system lets this program open too few "
                                    "files at once (Too many open files (os error 24))"}, payload
    assert host.close() == 0
    return True


def main():
    program = sys.argv[1]
    root = tempfile.mkdtemp(prefix="pairloom-scan-")
    try:
        ran = [bound_file_is_no_copy(program, root), trashed_copies_are_no_copies(program, root),
               too_few_open_files_end_the_scan(program, root),
               few_open_files_find_every_group(program, root)]
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return 0 if any(ran) else SKIPPED


if __name__ == "__main__":
    sys.exit(main())
