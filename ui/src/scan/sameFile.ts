// A file with several names (hard links) is listed once per name, its further names right
// below its first, each marked as naming the same file as the row above. Its names go
// together: selecting one selects them all, and the group's first file is all its names.

/** The rows [first, end) that name the file of row `index`, by the marks known so far. */
export function namesOfFile(index: number, marks: ReadonlySet<number>, count: number): [number, number] {
  let first = index;
  while (first > 0 && marks.has(first)) first--;
  let end = index + 1;
  while (end < count && marks.has(end)) end++;
  return [first, end];
}

/** Whether row `index` names a copy: a file other than the group's first. */
export function isCopyRow(index: number, marks: ReadonlySet<number>): boolean {
  return namesOfFile(index, marks, index + 1)[0] > 0;
}

/** How many rows name the group's first file. */
export function firstFileRows(marks: readonly number[] | undefined): number {
  const set = new Set(marks);
  let end = 1;
  while (set.has(end)) end++;
  return end;
}
