// Which file paths are checked. After Select All the map can hold hundreds of
// thousands of paths, so it is never copied whole on a single change: a large
// base set that is shared between versions, and a small overlay of changes on
// top of it that each version copies. The overlay is folded into a fresh base
// once it outgrows the square root of the base, which keeps a checkbox click
// cheap and the occasional rebuild rare.

const minimumOverlay = 64;

export class SelectionMap {
  private constructor(
    private readonly base: ReadonlySet<string>,
    private readonly overlay: ReadonlyMap<string, boolean>,
    /** Number of paths whose flag is true. */
    readonly count: number,
  ) {}

  static readonly empty = new SelectionMap(new Set(), new Map(), 0);

  /** A map in which exactly the given paths are selected. */
  static of(paths: Iterable<string>): SelectionMap {
    const base = new Set(paths);
    return new SelectionMap(base, new Map(), base.size);
  }

  has(path: string): boolean {
    return this.overlay.get(path) ?? this.base.has(path);
  }

  /** A new map with the given flags set; every other entry is kept. */
  with(changes: Iterable<readonly [string, boolean]>): SelectionMap {
    const overlay = new Map(this.overlay);
    let count = this.count;
    for (const [path, flag] of changes) {
      const was = overlay.get(path) ?? this.base.has(path);
      if (was !== flag) count += flag ? 1 : -1;
      if (flag === this.base.has(path)) overlay.delete(path);
      else overlay.set(path, flag);
    }
    if (overlay.size > Math.max(minimumOverlay, Math.sqrt(this.base.size))) {
      return new SelectionMap(fold(this.base, overlay), new Map(), count);
    }
    return new SelectionMap(this.base, overlay, count);
  }

  /** The selected paths: those of the base first, in the order they were given. */
  selectedPaths(): string[] {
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
