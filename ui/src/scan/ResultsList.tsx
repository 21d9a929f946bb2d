// The scrolling list of a results page. Only the rows in and near the view are
// drawn, whatever the size of the groups, so that a page, a filter or a
// selection change costs the same on any tree; the rest of the height is
// empty space of the same size.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { PageGroup } from "../ipc";
import type { FileRowHandlers } from "./FileRow";
import { GroupCard } from "./GroupCard";
import { useGroupRows } from "./groupRows";
import { headerPitch, layoutPage, rowPitch, sliceWindow, type PageLayout } from "./resultsLayout";
import type { SelectionMap } from "./selection";

/** The window moves in steps of this much scrolling, so that most scroll events draw nothing. */
const step = 8 * rowPitch;
/** Drawn beyond each edge of the view, so that scrolling shows no gap. */
const overscan = 12 * rowPitch;
/** The list's padding, above the first card. */
const padding = 4;

interface ResultsListProps extends FileRowHandlers {
  /** The page's groups, which carry their first files only. */
  groups: readonly PageGroup[];
  /** The number of the page's first group. */
  firstNumber: number;
  /** Names the page and filter on screen: a new one starts at the top once its groups arrive. */
  viewKey: string;
  selection: SelectionMap;
  /** Given the group with every one of its files. */
  onKeepOnlyFirst(group: PageGroup): void;
  onClear(group: PageGroup): void;
}

interface Viewport {
  /** Scroll offset, rounded down to a step. */
  anchor: number;
  height: number;
}

// Every card's outline with its header band and its row lines, drawn under the cards: a drag of
// the scroll bar moves the view further in one frame than the drawn rows reach, and the page then
// shows the empty rows in their places until the rows are drawn over them.
const outlineLook = {
  backgroundImage: [
    `linear-gradient(to bottom, #f8f8f8 ${headerPitch - 2}px, var(--color-mac-gray-border) ${headerPitch - 2}px)`,
    `linear-gradient(to bottom, transparent ${rowPitch - 1}px, var(--color-mac-gray-border) ${rowPitch - 1}px)`,
  ].join(", "),
  backgroundSize: `100% ${headerPitch - 1}px, 100% ${rowPitch}px`,
  backgroundPosition: `0 0, 0 ${headerPitch - 1}px`,
  backgroundRepeat: "no-repeat, repeat-y",
};

function CardOutlines({ layout }: { layout: PageLayout }) {
  return layout.tops.map((top, index) => (
    <div
      key={index}
      data-testid="card-outline"
      aria-hidden="true"
      className="absolute inset-x-0 rounded-md border border-mac-gray-border"
      style={{ ...outlineLook, top, height: headerPitch + layout.sizes[index] * rowPitch }}
    />
  ));
}

function measure(scroller: HTMLElement): Viewport {
  // Before layout (and in a test document) the height is unknown: assume the window's.
  const height = scroller.clientHeight || window.innerHeight;
  return { anchor: Math.floor(scroller.scrollTop / step) * step, height };
}

export function ResultsList({
  groups,
  firstNumber,
  viewKey,
  selection,
  onKeepOnlyFirst,
  onClear,
  ...handlers
}: ResultsListProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const [viewport, setViewport] = useState<Viewport>({ anchor: 0, height: 0 });
  const shownKey = useRef(viewKey);
  const rows = useGroupRows(groups);
  const shownRows = useRef(rows);
  shownRows.current = rows;

  const layout = useMemo(() => layoutPage(groups.map((group) => group.fileCount)), [groups]);
  const slices = useMemo(() => {
    const height = viewport.height || window.innerHeight;
    const from = viewport.anchor - padding - overscan;
    return sliceWindow(layout, from, from + overscan + height + step + overscan);
  }, [layout, viewport]);

  // The rows drawn, and those just beyond, are fetched before they scroll into view.
  useEffect(() => {
    for (const slice of slices) rows.want(groups[slice.group], slice.firstRow, slice.endRow);
  }, [rows, slices, groups]);

  // An action on a whole group waits for its files; a page changed meanwhile drops it.
  const onWholeGroup = useCallback(
    (act: (group: PageGroup) => void) => (group: PageGroup) => {
      rows.whole(group).then(
        (whole) => {
          if (whole !== null && shownRows.current === rows) act(whole);
        },
        (error: unknown) => console.error("Failed to fetch the group's files", error),
      );
    },
    [rows],
  );
  const keepOnlyFirst = useMemo(() => onWholeGroup(onKeepOnlyFirst), [onWholeGroup, onKeepOnlyFirst]);
  const clear = useMemo(() => onWholeGroup(onClear), [onWholeGroup, onClear]);

  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    let frame = 0;
    const update = () => {
      frame = 0;
      const next = measure(element);
      setViewport((shown) => (shown.anchor === next.anchor && shown.height === next.height ? shown : next));
    };
    const schedule = () => {
      if (frame === 0) frame = requestAnimationFrame(update);
    };
    update();
    element.addEventListener("scroll", schedule, { passive: true });
    const resize = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(schedule);
    resize?.observe(element);
    return () => {
      element.removeEventListener("scroll", schedule);
      resize?.disconnect();
      if (frame !== 0) cancelAnimationFrame(frame);
    };
  }, []);

  // Another page or filter starts at its top; a reload of the same one keeps the place.
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element || shownKey.current === viewKey) return;
    shownKey.current = viewKey;
    element.scrollTop = 0;
    setViewport(measure(element));
    // Only the arrival of new groups moves the view: the key changes before they come.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- groups are the trigger, not an input
  }, [groups]);

  return (
    <div ref={scroller} className="min-h-0 flex-1 overflow-y-auto p-1">
      <div className="relative" style={{ height: layout.height }}>
        <CardOutlines layout={layout} />
        {slices.map((slice) => (
          <GroupCard
            // Keyed by place so that a page change reuses the cards already drawn.
            key={slice.group - slices[0].group}
            group={groups[slice.group]}
            files={rows.of(groups[slice.group])}
            sameFile={rows.sameFileOf(groups[slice.group])}
            number={firstNumber + slice.group}
            slice={slice}
            selection={selection}
            onKeepOnlyFirst={keepOnlyFirst}
            onClear={clear}
            {...handlers}
          />
        ))}
      </div>
    </div>
  );
}
