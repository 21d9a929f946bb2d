import { ExternalLink, File, Info, Link2 } from "lucide-react";
import { memo } from "react";

export interface FileRowHandlers {
  /** `isCopy`: the path is not a name of the first file of its group. */
  onToggle(path: string, checked: boolean, isCopy: boolean): void;
  onReveal(path: string): void;
  onShowProperties(path: string): void;
}

interface FileRowProps extends FileRowHandlers {
  path: string;
  checked: boolean;
  isCopy: boolean;
  /** The group's last row has no line below it. */
  isLast: boolean;
  /** Another name of the file in the row above (a hard link): it goes with it. */
  sameFileAsAbove?: boolean;
}

const sameFileText = "Same file as the row above (another name of it, handled with it)";

const iconButton =
  "rounded border border-transparent p-1 text-gray-400 transition-colors hover:border-gray-200 hover:bg-white hover:text-mac-blue";

function rowHeight(isLast: boolean): string {
  // 31 px with the line below, as the list's layout counts it.
  return isLast ? "h-[30px]" : "h-[31px] border-b";
}

/**
 * A path cut in its middle when it is too long: the folders give way first, down to nothing,
 * so the name stays whole while it fits at all; the tooltip holds the whole path.
 */
function PathText({ path }: { path: string }) {
  const cut = path.lastIndexOf("/") + 1;
  return (
    <span title={path} className="flex min-w-0 font-mono text-[10px] leading-tight whitespace-pre text-gray-700">
      <span className="min-w-0 shrink-[100000] overflow-hidden text-ellipsis">{path.slice(0, cut)}</span>
      <span className="min-w-0 overflow-hidden text-ellipsis">{path.slice(cut)}</span>
    </span>
  );
}

/** A row whose file has not been fetched yet: its place, empty. */
export function PendingRow({ isLast }: { isLast: boolean }) {
  return <li aria-hidden="true" className={`border-mac-gray-border ${rowHeight(isLast)}`} />;
}

export const FileRow = memo(function FileRow({
  path,
  checked,
  isCopy,
  isLast,
  sameFileAsAbove = false,
  onToggle,
  onReveal,
  onShowProperties,
}: FileRowProps) {
  // The line's colour is set on every row: a row reused as the last of a card, or the other
  // way round, would otherwise fade its border colour in with the hover transition.
  return (
    <li
      className={`group flex items-center gap-2 border-mac-gray-border px-3 transition-colors hover:bg-blue-50/30 ${rowHeight(isLast)}`}
    >
      <label className="flex min-w-0 flex-1 cursor-pointer items-center">
        <input
          type="checkbox"
          checked={checked}
          onChange={(event) => onToggle(path, event.target.checked, isCopy)}
          className="mr-3 h-3 w-3 shrink-0"
        />
        {sameFileAsAbove ? (
          <span role="img" aria-label={sameFileText} title={sameFileText} className="mr-2 ml-3 shrink-0 text-mac-blue">
            <Link2 size={12} aria-hidden="true" />
          </span>
        ) : (
          <File size={12} aria-hidden="true" className="mr-2 shrink-0 text-gray-400 group-hover:text-mac-blue" />
        )}
        <PathText path={path} />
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
