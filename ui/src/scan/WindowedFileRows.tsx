// The rows of a very large group. A group can hold tens of thousands of
// identical files; drawing a row for each would stall the page for seconds, so
// only the rows in and near the visible part of the result list are drawn and
// the rest of the list's height is kept as empty space.
import { useContext, useLayoutEffect, useRef, useState } from "react";
import { FileRow, rowPitch, type FileRowHandlers } from "./FileRow";
import { ResultsScrollContext } from "./resultsScroll";
import type { SelectionMap } from "./selection";

/** Rows drawn beyond each edge of the view, so that scrolling shows no gap. */
const overscan = 30;

interface WindowedFileRowsProps extends FileRowHandlers {
  files: readonly string[];
  selection: SelectionMap;
}

interface RowRange {
  first: number;
  last: number;
}

export function WindowedFileRows({ files, selection, ...handlers }: WindowedFileRowsProps) {
  const scroller = useContext(ResultsScrollContext);
  const listRef = useRef<HTMLUListElement>(null);
  const [range, setRange] = useState<RowRange>({ first: 0, last: Math.min(files.length, 2 * overscan) });
  const count = files.length;

  useLayoutEffect(() => {
    const container = scroller.current;
    const list = listRef.current;
    if (!container || !list) return;
    let frame = 0;
    const measure = () => {
      frame = 0;
      // How far the list's top lies above the top of the visible area.
      const above = container.getBoundingClientRect().top - list.getBoundingClientRect().top;
      const first = Math.min(count, Math.max(0, Math.floor(above / rowPitch) - overscan));
      const last = Math.min(count, Math.max(first, Math.ceil((above + container.clientHeight) / rowPitch) + overscan));
      setRange((shown) => (shown.first === first && shown.last === last ? shown : { first, last }));
    };
    const schedule = () => {
      if (frame === 0) frame = requestAnimationFrame(measure);
    };
    measure();
    container.addEventListener("scroll", schedule, { passive: true });
    const resize = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(schedule);
    resize?.observe(container);
    return () => {
      container.removeEventListener("scroll", schedule);
      resize?.disconnect();
      if (frame !== 0) cancelAnimationFrame(frame);
    };
    // A new group on this card may sit elsewhere in the list: measure again.
  }, [scroller, files, count]);

  const first = Math.min(range.first, count);
  const last = Math.min(range.last, count);
  // The last row of the group has no bottom line, hence one pixel less.
  const below = last === count ? 0 : (count - last) * rowPitch - 1;
  return (
    <ul ref={listRef} style={{ paddingTop: first * rowPitch, paddingBottom: below }}>
      {files.slice(first, last).map((path, offset) => (
        <FileRow
          key={offset}
          path={path}
          checked={selection.has(path)}
          isLast={first + offset === count - 1}
          {...handlers}
        />
      ))}
    </ul>
  );
}
