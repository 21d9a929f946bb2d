// Groups as the host sends a page of them, folder by folder.
import type { DuplicateGroup, FolderedPage, FolderedPageHead } from "../ipc";

/** The inverse of the page's unfold. */
export function foldGroups(groups: readonly DuplicateGroup[]): FolderedPage {
  const folders: string[] = [];
  const numbers = new Map<string, number>();
  return {
    folders,
    groups: groups.map(({ files, ...group }) => {
      const fileFolders: number[] = [];
      const names: string[] = [];
      for (const path of files) {
        const cut = path.lastIndexOf("/") + 1;
        const folder = path.slice(0, cut);
        let number = numbers.get(folder);
        if (number === undefined) {
          number = folders.push(folder) - 1;
          numbers.set(folder, number);
        }
        fileFolders.push(number);
        names.push(path.slice(cut));
      }
      return { ...group, folders: fileFolders, names };
    }),
  };
}

/** A page as get_scan_page_head sends it: each group with its first `rows` files and its count. */
export function headOf(groups: readonly DuplicateGroup[], rows: number, generation = 1): FolderedPageHead {
  const { folders, groups: folded } = foldGroups(groups.map((group) => ({ ...group, files: group.files.slice(0, rows) })));
  return { generation, folders, groups: folded.map((group, index) => ({ ...group, fileCount: groups[index].files.length })) };
}

/** Rows as get_group_rows sends them (null: the group is gone). */
export function rowsOf(paths: readonly string[] | null): FolderedPage | null {
  if (paths === null) return null;
  return foldGroups([{ hash_or_name: "", file_size: 0, total_wasted_size: 0, sizeStr: "", files: [...paths] }]);
}
