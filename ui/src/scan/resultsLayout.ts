// Where every card and row of a results page lies, so that only the part in
// view is drawn. A page can hold tens of thousands of files; every element has a
// fixed height, so the positions follow from the group sizes alone.

/** A card's top border and its header with the line below it. */
export const headerPitch = 28;
/** A file row with the line below it (the last row's line is the card's bottom border). */
export const rowPitch = 31;
/** Space between two cards. */
export const cardGap = 8;

export interface PageLayout {
  /** The top of each group's card. */
  tops: number[];
  sizes: number[];
  height: number;
}

export function layoutPage(sizes: readonly number[]): PageLayout {
  const tops: number[] = [];
  let y = 0;
  for (const size of sizes) {
    if (tops.length > 0) y += cardGap;
    tops.push(y);
    y += headerPitch + size * rowPitch;
  }
  return { tops, sizes: [...sizes], height: y };
}

/** The part of one card that lies in a window: its header or not, and a run of its rows. */
export interface CardSlice {
  group: number;
  /** Where the drawn part starts. */
  top: number;
  withHeader: boolean;
  firstRow: number;
  /** One past the last row drawn. */
  endRow: number;
}

/** The cards, or parts of cards, between `from` and `to`. */
export function sliceWindow(layout: PageLayout, from: number, to: number): CardSlice[] {
  const slices: CardSlice[] = [];
  const { tops, sizes } = layout;
  // The first card that ends below `from`.
  let low = 0;
  let high = tops.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (tops[middle] + headerPitch + sizes[middle] * rowPitch <= from) low = middle + 1;
    else high = middle;
  }
  for (let group = low; group < tops.length && tops[group] < to; group++) {
    const top = tops[group];
    const rowsTop = top + headerPitch;
    const withHeader = rowsTop > from;
    const firstRow = withHeader ? 0 : Math.min(sizes[group], Math.floor((from - rowsTop) / rowPitch));
    const endRow = Math.max(firstRow, Math.min(sizes[group], Math.ceil((to - rowsTop) / rowPitch)));
    slices.push({ group, top: withHeader ? top : rowsTop + firstRow * rowPitch, withHeader, firstRow, endRow });
  }
  return slices;
}
