// Records the host's program commands reply with. Keys are exactly as the host
// writes them: camelCase and snake_case side by side. 64-bit counts arrive as
// JSON numbers.

export interface DiskInfo {
  id: string;
  name: string;
  type: "HDD" | "SSD";
  totalSpace: number;
  freeSpace: number;
  duplicateSpace: number;
  isRemovable: boolean;
}

export interface FolderUsage {
  path: string;
  sizeStr: string;
  percentage: number;
  size_bytes: number;
}

export interface ExtensionUsage {
  label: string;
  sizeStr: string;
  size_bytes: number;
}

export interface DiskAnalysis {
  folders: FolderUsage[];
  extensions: ExtensionUsage[];
  totalScannedBytes: number;
}

export interface JunkCategory {
  name: string;
  sizeStr: string;
  size_bytes: number;
}

export interface JunkReport {
  totalSizeStr: string;
  categories: JunkCategory[];
}

export interface FileProperties {
  name: string;
  path: string;
  size_str: string;
  size_bytes: number;
  created_secs: number;
  modified_secs: number;
}

export interface DuplicateGroup {
  hash_or_name: string;
  file_size: number;
  total_wasted_size: number;
  sizeStr: string;
  files: string[];
  /**
   * The places in `files` (counting from 0 in the whole group) that name the same file as
   * the row above them: one file under several names (hard links). Absent when none.
   */
  sameFileAsAbove?: number[];
}

/**
 * A page of groups as get_scan_page_by_folder carries it: each file is a folder's text (which
 * ends with its separator) followed by the file's name.
 */
export interface FolderedPage {
  folders: string[];
  groups: (Omit<DuplicateGroup, "files"> & { folders: number[]; names: string[] })[];
}

/** A page's group that carries only its first files: the rest come through getGroupRows. */
export interface PageGroup extends Omit<DuplicateGroup, "files"> {
  /** The first files, in order; as many as were asked for. */
  files: string[];
  /** The whole group's rows: one per name of each file. */
  fileCount: number;
  /** The rows that are further names of the file above: the group holds fileCount less these files. */
  furtherNames?: number;
  /** The scan the page came from: with the key, size and count, it names the group to the host. */
  generation: number;
}

/** Some rows of a group, as get_group_rows brings them. */
export interface GroupRowsReply {
  files: string[];
  /** Of these rows, those that name the same file as the row above, by place in the group. */
  sameFileAsAbove: number[];
}

/** The reply of get_scan_page_head. */
export interface FolderedPageHead {
  generation: number;
  folders: string[];
  groups: (Omit<PageGroup, "files" | "generation"> & { folders: number[]; names: string[] })[];
}

export interface ScanSummary {
  totalWastedBytes: number;
  totalWastedStr: string;
  totalGroups: number;
}

/** A selected file that an action left where it was, and why, in words to show as they stand. */
export interface FileFailure {
  path: string;
  reason: string;
}

/**
 * The summary after an action, with the selected paths it could not handle and, one per
 * path in the same order, their reasons. Older hosts send neither list, or no reasons.
 */
export interface ActionSummary extends ScanSummary {
  failedPaths?: string[];
  failures?: FileFailure[];
}

export type FileCategory =
  | "Documents"
  | "Images"
  | "Videos"
  | "Audio"
  | "Archives"
  | "Executables"
  | "Databases"
  | "Emails"
  | "Developer"
  | "Other";

/** Either ["all"] or a non-empty list of categories. */
export type FileTypeFilter = readonly ("all" | FileCategory)[];

export type ScanMode = "fast" | "deep";

export type DuplicateAction = "trash" | "move" | "delete";

/** A group as a selection names it. */
export interface GroupKey {
  hashOrName: string;
  fileSize: number;
}

/**
 * Every path but those of the first file of each group that passes `fileTypes` (the paths of
 * get_all_duplicates), less `except`, plus `plus`: the host expands it, over the results
 * of the scan `generation` only.
 */
export interface CompactSelection {
  /** The scan whose results the selection was made for, as its pages carry it. */
  generation: number;
  fileTypes: FileTypeFilter;
  /** When given, of these groups alone. */
  groups?: readonly GroupKey[];
  except: readonly string[];
  plus: readonly string[];
}

/** The files an action handles: named one by one, or in the compact form. */
export type SelectedFiles = { paths: readonly string[] } | { selection: CompactSelection };

/** The events a scan pushes to the page: scan_progress carries a ScanProgress, scan_complete a ScanCompletePayload. */
export type ScanEvent = "scan_progress" | "scan_complete";

/** What a running scan has done so far, from its start. */
export interface ScanProgress {
  /** Regular files the walk has met. */
  filesFound: number;
  /** Files whose content the scan has begun to compare. */
  filesCompared: number;
  bytesRead: number;
  /** `bytesRead` as the host writes sizes ("1.2 GB"). */
  bytesReadStr: string;
  /** Whether groups were merged since the page was last told so: only then has it results to reload. */
  groupsChanged: boolean;
}

/** How far a running handle_duplicates is: `done` of its `total` selected files are settled. */
export interface ActionProgress {
  done: number;
  total: number;
}

/** The payload of scan_complete: null, or the error that ended the scan early. */
export type ScanCompletePayload = { error: string } | null;
