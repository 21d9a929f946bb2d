// One function per program command, so views never build requests by hand.
import { invoke } from "./channel";
import type {
  ActionSummary,
  DiskAnalysis,
  DiskInfo,
  DuplicateAction,
  DuplicateGroup,
  FileProperties,
  FileTypeFilter,
  FolderedPage,
  FolderedPageHead,
  GroupRowsReply,
  PageGroup,
  JunkReport,
  ScanMode,
  ScanSummary,
  SelectedFiles,
} from "./types";

export function getDisks(): Promise<DiskInfo[]> {
  return invoke("get_disks");
}

export function analyzeDisk(path: string, exclusions: readonly string[]): Promise<DiskAnalysis> {
  return invoke("analyze_disk", { path, exclusions });
}

/** Starts a scan and answers at once; progress arrives as scan events. */
export function advancedScan(
  path: string,
  mode: ScanMode,
  exclusions: readonly string[],
  fileTypes: FileTypeFilter,
): Promise<null> {
  return invoke("advanced_scan", { path, mode, exclusions, fileTypes });
}

export function cancelScan(): Promise<null> {
  return invoke("cancel_scan");
}

export function getScanSummary(fileTypes: FileTypeFilter): Promise<ScanSummary> {
  return invoke("get_scan_summary", { fileTypes });
}

/**
 * Pages count from 1. The page comes with each folder's text once, a third as long as the
 * paths written out on a page of large groups, and is joined back into paths here.
 */
export async function getScanPage(
  page: number,
  pageSize: number,
  fileTypes: FileTypeFilter,
): Promise<DuplicateGroup[]> {
  const foldered = await invoke<FolderedPage>("get_scan_page_by_folder", { page, pageSize, fileTypes });
  return unfold(foldered);
}

export function unfold<G extends { folders: number[]; names: string[] }>({
  folders,
  groups,
}: {
  folders: string[];
  groups: G[];
}): (Omit<G, "folders" | "names"> & { files: string[] })[] {
  return groups.map(({ folders: fileFolders, names, ...group }) => ({
    ...group,
    files: names.map((name, index) => folders[fileFolders[index]] + name),
  }));
}

/** A page whose groups carry their first `rows` files only, with their counts. */
export async function getScanPageHead(
  page: number,
  pageSize: number,
  fileTypes: FileTypeFilter,
  rows: number,
): Promise<PageGroup[]> {
  const head = await invoke<FolderedPageHead>("get_scan_page_head", { page, pageSize, fileTypes, rows });
  return unfold(head).map((group) => ({ ...group, generation: head.generation }));
}

/**
 * Up to `count` files of a page's group from its file `from`; null when the results no longer
 * hold that group (an action or a scan has changed them since the page came).
 */
export async function getGroupRows(group: PageGroup, from: number, count: number): Promise<GroupRowsReply | null> {
  const { generation, hash_or_name: hashOrName, file_size: fileSize, fileCount } = group;
  const rows = await invoke<FolderedPage | null>("get_group_rows", {
    generation,
    hashOrName,
    fileSize,
    fileCount,
    from,
    count,
  });
  if (rows === null) return null;
  const [first] = unfold(rows);
  return { files: first?.files ?? [], sameFileAsAbove: first?.sameFileAsAbove ?? [] };
}

/** Every path but those of the first file of each group that passes the filter. */
export function getAllDuplicates(fileTypes: FileTypeFilter): Promise<string[]> {
  return invoke("get_all_duplicates", { fileTypes });
}

/** How many paths getAllDuplicates would give. */
export function countDuplicates(fileTypes: FileTypeFilter): Promise<number> {
  return invoke("count_duplicates", { fileTypes });
}

/** `destDir` is used by "move" only; pass null otherwise. */
export function handleDuplicates(
  files: SelectedFiles,
  action: DuplicateAction,
  destDir: string | null,
  fileTypes: FileTypeFilter,
): Promise<ActionSummary> {
  return invoke("handle_duplicates", { ...files, action, destDir, fileTypes });
}

export function scanJunk(exclusions: readonly string[]): Promise<JunkReport> {
  return invoke("scan_junk", { exclusions });
}

/** Resolves with the sentence that tells how much space was freed. */
export function cleanJunkFiles(exclusions: readonly string[]): Promise<string> {
  return invoke("clean_junk_files", { exclusions });
}

export function getFileProperties(path: string): Promise<FileProperties> {
  return invoke("get_file_properties", { path });
}

export function ejectDisk(diskId: string): Promise<void> {
  return invoke("eject_disk", { diskId });
}

/** The folder the program was started on, or null. */
export function getLaunchDir(): Promise<string | null> {
  return invoke("get_launch_dir");
}

export function setupContextMenu(): Promise<string> {
  return invoke("setup_context_menu");
}
