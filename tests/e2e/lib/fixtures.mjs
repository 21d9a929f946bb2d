// Fixture trees: files of exact sizes (sparse, so they cost no disk space) and
// last-write times in the past.
import { closeSync, mkdirSync, openSync, ftruncateSync, utimesSync } from "node:fs";
import { dirname, join } from "node:path";

export const KiB = 1024;
export const MiB = 1024 * KiB;
export const DAY = 24 * 60 * 60;

// The exclusions a Linux host offers when none are stored.
export const linuxDefaultExclusions = [
  "/bin/",
  "/boot/",
  "/etc/",
  "/lib/",
  "/lib32/",
  "/lib64/",
  "/libx32/",
  "/opt/",
  "/sbin/",
  "/usr/",
  "/var/",
];

/**
 * An exclusion list for a session that scans its own fixtures: the page's defaults hold
 * "/var/", where the temporary folder (and so the session) may lie, and would leave nothing
 * to scan. Its one entry lies in the session's folder, beside every fixture and above none.
 */
export const sessionExclusions = (folders) => [join(folders.root, "excluded") + "/"];

/**
 * Creates `files` below `root`: a map from a relative path to a size, or to
 * `{size, ageSeconds}` for a file last written that long ago (negative: that far ahead).
 */
export function makeTree(root, files) {
  for (const [relative, spec] of Object.entries(files)) {
    const { size, ageSeconds = 0 } = typeof spec === "number" ? { size: spec } : spec;
    const path = join(root, relative);
    mkdirSync(dirname(path), { recursive: true });
    const fd = openSync(path, "w");
    ftruncateSync(fd, size);
    closeSync(fd);
    if (ageSeconds !== 0) {
      const when = Date.now() / 1000 - ageSeconds;
      utimesSync(path, when, when);
    }
  }
}
