// The folder-exclusion list kept in the page's local storage. Preferences is
// its only writer; the disk analysis, the junk cleaner and the duplicate scan
// read it before each request, each by its own rule.

export const exclusionsStorageKey = "loomscope-exclusions";

const windowsExclusions: readonly string[] = [
  "C:\\Windows",
  "C:\\Program Files",
  "C:\\Program Files (x86)",
  "C:\\ProgramData",
  "C:\\$Recycle.Bin",
  "System Volume Information",
];

// The folders the system's packages own. Entries are text prefixes: the trailing "/" keeps
// "/usr/" from also taking "/usr2" or "/etcetera", while everything inside is still pruned.
// /proc, /sys, /dev and /run are mount points, never entered from another folder; and some
// systems mount removable disks below /run, which an entry would make impossible to scan.
const linuxExclusions: readonly string[] = [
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

type Platform = Pick<Navigator, "platform" | "userAgent">;

/** The system folders of the platform the page runs on: Windows, or else Linux. */
export function defaultExclusionsFor(host: Platform): readonly string[] {
  const windows = host.platform.startsWith("Win") || host.userAgent.includes("Windows");
  return windows ? windowsExclusions : linuxExclusions;
}

/** Offered, and sent with duplicate scans, while no list of the user's own is stored. */
export const defaultExclusions: readonly string[] = defaultExclusionsFor(navigator);

function isPathList(value: unknown): value is string[] {
  return Array.isArray(value) && value.every((entry) => typeof entry === "string");
}

/** Replaces the stored list with `list`. */
export function storeExclusions(list: readonly string[]): void {
  localStorage.setItem(exclusionsStorageKey, JSON.stringify(list));
}

/**
 * The list Preferences shows when it opens: the stored one when it holds at
 * least one folder; otherwise the defaults, which are stored in its place.
 */
export function loadExclusionsForEditing(): string[] {
  const text = localStorage.getItem(exclusionsStorageKey);
  if (text !== null) {
    try {
      const stored: unknown = JSON.parse(text);
      if (isPathList(stored) && stored.length > 0) return stored;
    } catch {
      console.error("Failed to parse exclusions");
    }
  }
  const defaults = [...defaultExclusions];
  storeExclusions(defaults);
  return defaults;
}

/**
 * The list sent with a disk analysis or a junk scan or clean: the stored one,
 * or an empty list when nothing is stored. Throws when the stored text is not
 * a list of paths, so that the request fails before any command is sent.
 */
export function readRequestExclusions(): string[] {
  const text = localStorage.getItem(exclusionsStorageKey);
  if (text === null) return [];
  const stored: unknown = JSON.parse(text);
  if (!isPathList(stored)) throw new Error("The stored exclusions are not a list of folders");
  return stored;
}

/**
 * The list sent with a duplicate scan, which never runs without exclusions:
 * the stored one when it holds a folder; the defaults when nothing, an empty
 * text, an empty list or text that is not JSON is stored. Throws when the
 * stored JSON is not a list of paths, so the scan fails before any command.
 */
export function readScanExclusions(): string[] {
  const text = localStorage.getItem(exclusionsStorageKey);
  let stored: unknown = [];
  if (text) {
    try {
      stored = JSON.parse(text);
    } catch {
      stored = [];
    }
  }
  if (!isPathList(stored)) throw new Error("The stored exclusions are not a list of folders");
  return stored.length > 0 ? stored : [...defaultExclusions];
}
