import { memo, useId } from "react";
import type { DuplicateGroup } from "../ipc";
import { FileRow } from "./FileRow";
import type { SelectionMap } from "./selection";
import { WindowedFileRows } from "./WindowedFileRows";

/** Groups with more files than this draw only the rows in view. */
export const windowedFrom = 200;

export interface GroupCardProps {
  group: DuplicateGroup;
  /** The group's number, counted on across pages. */
  number: number;
  selection: SelectionMap;
  onToggle(path: string, checked: boolean): void;
  onKeepOnlyFirst(group: DuplicateGroup): void;
  onClear(group: DuplicateGroup): void;
  onReveal(path: string): void;
  onShowProperties(path: string): void;
}

function GroupCardView({ group, number, selection, ...handlers }: GroupCardProps) {
  const titleId = useId();
  const rowHandlers = {
    onToggle: handlers.onToggle,
    onReveal: handlers.onReveal,
    onShowProperties: handlers.onShowProperties,
  };
  return (
    <section aria-labelledby={titleId} className="overflow-hidden rounded-md border border-mac-gray-border">
      <header className="flex items-center justify-between border-b border-mac-gray-border bg-[#f8f8f8] px-3 py-1">
        <div className="flex items-center gap-3">
          <h3 id={titleId} className="text-[11px] font-medium text-mac-text">
            Group {number}
          </h3>
          <span className="rounded bg-gray-200 px-1.5 text-[10px] text-gray-500">{group.files.length} files</span>
        </div>
        <div className="flex items-center gap-3">
          <span className="text-[11px] font-semibold text-orange-600">{group.sizeStr} wasted</span>
          <div className="flex items-center gap-2 border-l border-gray-200 pl-3">
            <button
              type="button"
              onClick={() => handlers.onKeepOnlyFirst(group)}
              className="text-[10px] font-medium text-mac-blue hover:underline"
            >
              Keep Only First
            </button>
            <span className="text-[10px] text-gray-300" aria-hidden="true">
              |
            </span>
            <button
              type="button"
              onClick={() => handlers.onClear(group)}
              className="text-[10px] font-medium text-gray-500 transition-colors hover:text-gray-700 hover:underline"
            >
              Clear
            </button>
          </div>
        </div>
      </header>
      {group.files.length > windowedFrom ? (
        <WindowedFileRows files={group.files} selection={selection} {...rowHandlers} />
      ) : (
        <ul>
          {group.files.map((path, index) => (
            <FileRow
              // Keyed by place: rows are reused when the card shows another group.
              key={index}
              path={path}
              checked={selection.has(path)}
              isLast={index === group.files.length - 1}
              {...rowHandlers}
            />
          ))}
        </ul>
      )}
    </section>
  );
}

// A new selection is made on every click; redraw only the cards whose boxes changed.
function sameCard(before: GroupCardProps, after: GroupCardProps): boolean {
  if (
    before.group !== after.group ||
    before.number !== after.number ||
    before.onToggle !== after.onToggle ||
    before.onKeepOnlyFirst !== after.onKeepOnlyFirst ||
    before.onClear !== after.onClear ||
    before.onReveal !== after.onReveal ||
    before.onShowProperties !== after.onShowProperties
  ) {
    return false;
  }
  if (before.selection === after.selection) return true;
  // A large group draws only a few rows: redrawing them beats comparing every file.
  if (after.group.files.length > windowedFrom) return false;
  return after.group.files.every((path) => before.selection.has(path) === after.selection.has(path));
}

export const GroupCard = memo(GroupCardView, sameCard);
