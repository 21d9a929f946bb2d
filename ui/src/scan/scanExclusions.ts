// The folders a duplicate scan leaves out. Unlike the other readers of the
// stored list, a scan never runs without exclusions: an empty or unreadable
// list means the defaults.

export const exclusionsStorageKey = "loomscope-exclusions";

export const defaultExclusions: readonly string[] = [
  "C:\\Windows",
  "C:\\Program Files",
  "C:\\Program Files (x86)",
  "C:\\ProgramData",
  "C:\\$Recycle.Bin",
  "System Volume Information",
];

/**
 * The list to send with a scan. Throws when the storage cannot be read or
 * holds JSON that is not a list of texts.
 */
export function readScanExclusions(): string[] {
  const stored = window.localStorage.getItem(exclusionsStorageKey);
  let list: unknown = [];
  if (stored) {
    try {
      list = JSON.parse(stored);
    } catch {
      list = [];
    }
  }
  if (!Array.isArray(list) || !list.every((entry) => typeof entry === "string")) {
    throw new Error("the stored exclusion list is not a list of folder paths");
  }
  return list.length > 0 ? list : [...defaultExclusions];
}
