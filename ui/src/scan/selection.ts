// Which file paths are checked. A selection takes one of two forms:
// - a set of paths, for what the user or a page load chose: a large base set that is shared
//   between versions, and a small overlay of changes on top of it that each version copies.
//   The overlay is folded into a fresh base once it outgrows the square root of the base,
//   which keeps a checkbox click cheap and the occasional rebuild rare;
// - every copy of a filter: every path but those of the first file (all its names, see
//   sameFile.ts) of each group that passes the filter,
//   on all pages, with an overlay of the paths changed since. A disk can hold a million
//   such copies, so the page never holds them as paths: the host counts them and expands
//   the form when an action runs;
// - every copy of the page's groups, with an overlay likewise: a page of large groups holds
//   tens of thousands of paths, which the page has not all fetched; the host expands them
//   when an action runs.
import type { FileTypeFilter, PageGroup, SelectedFiles } from "../ipc";
import { firstFileRows } from "./sameFile";

const minimumOverlay = 64;

/** A flag to set: the path, its new flag, and whether it is a copy (not the first file of its group). */
export type SelectionChange = readonly [path: string, flag: boolean, isCopy: boolean];

export class SelectionMap {
  private constructor(
    private readonly base: ReadonlySet<string>,
    /** When set, the base is every copy of this filter, and `base` is empty. */
    private readonly everyCopyOf: FileTypeFilter | null,
    /** When set, the base is every copy of these groups, and `base` is empty. */
    private readonly copiesOf: readonly PageGroup[] | null,
    private readonly overlay: ReadonlyMap<string, boolean>,
    /** Number of selected paths. */
    readonly count: number,
    /** The scan whose results every copy of the filter was counted in. */
    private readonly generation = 0,
  ) {}

  static readonly empty = new SelectionMap(new Set(), null, null, new Map(), 0);

  /** A map in which exactly the given paths are selected. */
  static of(paths: Iterable<string>): SelectionMap {
    const base = new Set(paths);
    return new SelectionMap(base, null, null, new Map(), base.size);
  }

  /**
   * Every copy of the groups that pass `filter`: `copies` paths, as the host counted them in
   * the results of the scan `generation`.
   */
  static everyCopy(filter: FileTypeFilter, copies: number, generation: number): SelectionMap {
    return new SelectionMap(new Set(), filter, null, new Map(), copies, generation);
  }

  /** Every copy of the given groups, the groups on screen. */
  static copiesOfGroups(groups: readonly PageGroup[]): SelectionMap {
    const count = groups.reduce((sum, group) => sum + Math.max(0, group.fileCount - firstFileRows(group.sameFileAsAbove)), 0);
    return new SelectionMap(new Set(), null, groups, new Map(), count);
  }

  /** `isCopy`: the path is not the first file of its group, which passes the filter on screen. */
  has(path: string, isCopy: boolean): boolean {
    return this.overlay.get(path) ?? this.inBase(path, isCopy);
  }

  /** A new map with the given flags set; every other entry is kept. */
  with(changes: Iterable<SelectionChange>): SelectionMap {
    const overlay = new Map(this.overlay);
    let count = this.count;
    for (const [path, flag, isCopy] of changes) {
      const inBase = this.inBase(path, isCopy);
      const was = overlay.get(path) ?? inBase;
      if (was !== flag) count += flag ? 1 : -1;
      if (flag === inBase) overlay.delete(path);
      else overlay.set(path, flag);
    }
    if (!this.copiesOnly() && overlay.size > Math.max(minimumOverlay, Math.sqrt(this.base.size))) {
      return new SelectionMap(fold(this.base, overlay), null, null, new Map(), count);
    }
    return new SelectionMap(this.base, this.everyCopyOf, this.copiesOf, overlay, count, this.generation);
  }

  /** The selection as an action on the host takes it, in the form the map holds. */
  files(): SelectedFiles {
    const { everyCopyOf, copiesOf } = this;
    if (everyCopyOf !== null) {
      return { selection: { generation: this.generation, fileTypes: everyCopyOf, ...this.changes() } };
    }
    if (copiesOf === null) return { paths: this.selectedPaths() };
    if (copiesOf.every((group) => group.files.length === group.fileCount)) {
      return { paths: this.selectedCopies(copiesOf) };
    }
    // The groups on screen passed the filter they were fetched with: they are named alone.
    const groups = copiesOf.map((group) => ({ hashOrName: group.hash_or_name, fileSize: group.file_size }));
    return { selection: { generation: copiesOf[0].generation, fileTypes: ["all"], groups, ...this.changes() } };
  }

  /** The overlay as the compact form carries it. */
  private changes(): { except: string[]; plus: string[] } {
    const except: string[] = [];
    const plus: string[] = [];
    for (const [path, flag] of this.overlay) (flag ? plus : except).push(path);
    return { except, plus };
  }

  /** Whether the base is every copy of some groups, which are the groups on screen. */
  private copiesOnly(): boolean {
    return this.everyCopyOf !== null || this.copiesOf !== null;
  }

  private inBase(path: string, isCopy: boolean): boolean {
    return this.copiesOnly() ? isCopy : this.base.has(path);
  }

  private selectedCopies(groups: readonly PageGroup[]): string[] {
    const paths: string[] = [];
    for (const group of groups) {
      for (let index = firstFileRows(group.sameFileAsAbove); index < group.files.length; index++) {
        if (this.overlay.get(group.files[index]) !== false) paths.push(group.files[index]);
      }
    }
    for (const [path, flag] of this.overlay) if (flag) paths.push(path);
    return paths;
  }

  private selectedPaths(): string[] {
    const paths: string[] = [];
    for (const path of this.base) if (this.overlay.get(path) !== false) paths.push(path);
    for (const [path, flag] of this.overlay) if (flag && !this.base.has(path)) paths.push(path);
    return paths;
  }
}

function fold(base: ReadonlySet<string>, overlay: ReadonlyMap<string, boolean>): Set<string> {
  const next = new Set<string>();
  for (const path of base) if (overlay.get(path) !== false) next.add(path);
  for (const [path, flag] of overlay) if (flag) next.add(path);
  return next;
}
