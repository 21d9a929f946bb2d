// The files of a page's groups beyond the first ones its page brought: fetched in blocks as
// they come near the view, or all at once for an action on the whole group. They belong to
// the page they were fetched for: another page starts afresh, and the host answers nothing
// for a group whose results have changed since.
import { useMemo, useState } from "react";
import { getGroupRows, type PageGroup } from "../ipc";

/** Rows are fetched in blocks of this many: a few screens of a large group at a time. */
export const rowBlock = 256;

/** A group's files by place; a hole is a row not fetched yet. */
export type GroupRows = readonly (string | undefined)[];

export class PageRows {
  private readonly rows = new Map<PageGroup, GroupRows>();
  private readonly asked = new Map<PageGroup, Set<number>>();
  /** The rows known to name the same file as the row above, by group. */
  private readonly sameFile = new Map<PageGroup, Set<number>>();

  constructor(private readonly arrived: () => void) {}

  of(group: PageGroup): GroupRows {
    return this.rows.get(group) ?? group.files;
  }

  /** Of the rows fetched so far, those naming the same file as the row above. */
  sameFileOf(group: PageGroup): ReadonlySet<number> {
    let marks = this.sameFile.get(group);
    if (!marks) this.sameFile.set(group, (marks = new Set(group.sameFileAsAbove)));
    return marks;
  }

  /** Fetches the blocks holding rows [from, to) that are neither here nor asked for. */
  want(group: PageGroup, from: number, to: number): void {
    const brought = group.files.length;
    if (to <= brought) return;
    let asked = this.asked.get(group);
    if (!asked) this.asked.set(group, (asked = new Set()));
    for (let block = Math.floor(Math.max(from, brought) / rowBlock); block * rowBlock < to; block++) {
      if (asked.has(block)) continue;
      asked.add(block);
      this.fetch(group, block * rowBlock, rowBlock).catch((error: unknown) => {
        // Asked again when next in view.
        asked.delete(block);
        console.error("Failed to fetch rows", error);
      });
    }
  }

  /** Every file of the group, fetching those not here, with its marks; null when the group is gone. */
  async whole(group: PageGroup): Promise<PageGroup | null> {
    const known = this.of(group);
    if (known.length !== group.fileCount || known.includes(undefined)) {
      if ((await this.fetch(group, 0, group.fileCount)) === null) return null;
    }
    return { ...group, files: this.of(group) as string[], sameFileAsAbove: [...this.sameFileOf(group)] };
  }

  private async fetch(group: PageGroup, from: number, count: number): Promise<GroupRows | null> {
    const reply = await getGroupRows(group, from, count);
    if (reply === null) return null;
    const known = this.of(group);
    const next = Array.from({ length: group.fileCount }, (_, index) => known[index]);
    reply.files.forEach((path, offset) => (next[from + offset] = path));
    this.rows.set(group, next);
    const marks = this.sameFileOf(group) as Set<number>;
    for (const row of reply.sameFileAsAbove) marks.add(row);
    this.arrived();
    return next;
  }
}

/** The rows of the groups on screen; the caller draws again as they arrive. */
export function useGroupRows(groups: readonly PageGroup[]): PageRows {
  const [, setArrivals] = useState(0);
  // One store per page of groups: `groups` is what it is for.
  // eslint-disable-next-line react-hooks/exhaustive-deps -- a new page needs a new store
  return useMemo(() => new PageRows(() => setArrivals((count) => count + 1)), [groups]);
}
