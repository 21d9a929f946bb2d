// Groups as the host sends a page of them, folder by folder.
import type { DuplicateGroup, FolderedPage } from "../ipc";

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
