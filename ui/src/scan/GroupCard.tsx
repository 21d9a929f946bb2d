import { memo } from "react";
import type { PageGroup } from "../ipc";
import { FileRow, PendingRow, type FileRowHandlers } from "./FileRow";
import type { GroupRows } from "./groupRows";
import type { CardSlice } from "./resultsLayout";
import { isCopyRow, namesOfFile } from "./sameFile";
import type { SelectionMap } from "./selection";

export interface GroupCardProps extends FileRowHandlers {
  group: PageGroup;
  /** The group's files fetched so far, by place. */
  files: GroupRows;
  /** Of those, the rows naming the same file as the row above. */
  sameFile: ReadonlySet<number>;
  /** The group's number, counted on across pages. */
  number: number;
  /** The part of the card in view; the rest is left undrawn. */
  slice: CardSlice;
  selection: SelectionMap;
  onKeepOnlyFirst(group: PageGroup): void;
  onClear(group: PageGroup): void;
}

function GroupCardView({
  group,
  files,
  sameFile,
  number,
  slice,
  selection,
  onKeepOnlyFirst,
  onClear,
  ...rowHandlers
}: GroupCardProps) {
  const count = group.fileCount;
  const { withHeader, firstRow, endRow } = slice;
  // An edge that lies out of view has no border, so every part keeps its place.
  const edges = `${withHeader ? "rounded-t-md border-t" : ""} ${endRow === count ? "rounded-b-md border-b" : ""}`;
  // The names of one file are checked and unchecked together.
  const toggleNames = (index: number) => (_path: string, checked: boolean) => {
    const [first, end] = namesOfFile(index, sameFile, count);
    for (let row = first; row < end; row++) {
      const name = files[row];
      if (name !== undefined) rowHandlers.onToggle(name, checked, isCopyRow(row, sameFile));
    }
  };
  return (
    <section
      aria-label={`Group ${number}`}
      style={{ top: slice.top }}
      className={`absolute inset-x-0 overflow-hidden border-x border-mac-gray-border ${edges}`}
    >
      {withHeader && (
        // One line at any width (the list counts its height): in a narrow one the words "files"
        // and "wasted" give way first, then "Keep Only First"; the numbers and "Clear" stay whole.
        <header className="flex h-[27px] items-center justify-between gap-3 border-b border-mac-gray-border bg-[#f8f8f8] px-3 whitespace-pre">
          <div className="flex min-w-0 items-center gap-3">
            <h3 className="shrink-0 text-[11px] font-medium text-mac-text">Group {number}</h3>
            <span className="flex min-w-0 rounded bg-gray-200 px-1.5 text-[10px] text-gray-500">
              <span className="shrink-0">{count - (group.furtherNames ?? 0)}</span>
              <span className="min-w-0 shrink-[100] overflow-hidden text-ellipsis">
                {" files"}
                {group.furtherNames ? `, ${count} names` : ""}
              </span>
            </span>
          </div>
          <div className="flex min-w-0 items-center gap-3">
            <span className="flex min-w-0 text-[11px] font-semibold text-orange-600">
              <span className="shrink-0">{group.sizeStr}</span>
              <span className="min-w-0 shrink-[100] overflow-hidden text-ellipsis"> wasted</span>
            </span>
            <div className="flex min-w-0 items-center gap-2 border-l border-gray-200 pl-3">
              <button
                type="button"
                onClick={() => onKeepOnlyFirst(group)}
                className="min-w-0 truncate text-[10px] font-medium text-mac-blue hover:underline"
              >
                Keep Only First
              </button>
              <span className="text-[10px] text-gray-300" aria-hidden="true">
                |
              </span>
              <button
                type="button"
                onClick={() => onClear(group)}
                className="shrink-0 text-[10px] font-medium text-gray-500 transition-colors hover:text-gray-700 hover:underline"
              >
                Clear
              </button>
            </div>
          </div>
        </header>
      )}
      <ul>
        {Array.from({ length: endRow - firstRow }, (_, offset) => {
          const index = firstRow + offset;
          const path = files[index];
          const isLast = index === count - 1;
          // Keyed by place: scrolling and paging reuse the rows already drawn.
          if (path === undefined) return <PendingRow key={offset} isLast={isLast} />;
          const isCopy = isCopyRow(index, sameFile);
          const [first, end] = sameFile.size > 0 ? namesOfFile(index, sameFile, count) : [index, index + 1];
          return (
            <FileRow
              key={offset}
              path={path}
              checked={selection.has(path, isCopy)}
              isCopy={isCopy}
              isLast={isLast}
              sameFileAsAbove={sameFile.has(index)}
              {...rowHandlers}
              {...(end - first > 1 && { onToggle: toggleNames(index) })}
            />
          );
        })}
      </ul>
    </section>
  );
}

export const GroupCard = memo(GroupCardView);
