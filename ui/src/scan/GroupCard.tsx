import { ExternalLink, File, Info } from "lucide-react";
import { memo, useId } from "react";
import type { DuplicateGroup } from "../ipc";
import type { SelectionMap } from "./selection";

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
      <ul className="divide-y divide-mac-gray-border">
        {group.files.map((path, index) => (
          <FileRow
            // Keyed by place: rows are reused when the card shows another group.
            key={index}
            path={path}
            checked={selection.has(path)}
            onToggle={handlers.onToggle}
            onReveal={handlers.onReveal}
            onShowProperties={handlers.onShowProperties}
          />
        ))}
      </ul>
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
  return after.group.files.every((path) => before.selection.has(path) === after.selection.has(path));
}

export const GroupCard = memo(GroupCardView, sameCard);

interface FileRowProps {
  path: string;
  checked: boolean;
  onToggle(path: string, checked: boolean): void;
  onReveal(path: string): void;
  onShowProperties(path: string): void;
}

const iconButton =
  "rounded border border-transparent p-1 text-gray-400 transition-colors hover:border-gray-200 hover:bg-white hover:text-mac-blue";

const FileRow = memo(function FileRow({ path, checked, onToggle, onReveal, onShowProperties }: FileRowProps) {
  return (
    <li className="group flex items-center gap-2 px-3 py-1 transition-colors hover:bg-blue-50/30">
      <label className="flex min-w-0 flex-1 cursor-pointer items-center">
        <input
          type="checkbox"
          checked={checked}
          onChange={(event) => onToggle(path, event.target.checked)}
          className="mr-3 h-3 w-3 shrink-0"
        />
        <File size={12} aria-hidden="true" className="mr-2 shrink-0 text-gray-400 group-hover:text-mac-blue" />
        <span title={path} className="truncate font-mono text-[10px] leading-tight text-gray-700">
          {path}
        </span>
      </label>
      <div className="flex shrink-0 gap-0.5">
        <button
          type="button"
          title="Open File Location"
          aria-label="Open File Location"
          onClick={() => onReveal(path)}
          className={iconButton}
        >
          <ExternalLink size={12} aria-hidden="true" />
        </button>
        <button
          type="button"
          title="View Properties"
          aria-label="View Properties"
          onClick={() => onShowProperties(path)}
          className={iconButton}
        >
          <Info size={12} aria-hidden="true" />
        </button>
      </div>
    </li>
  );
});
