import { Trash2 } from "lucide-react";
import type { DuplicateAction, ScanSummary } from "../ipc";
import { ActionPicker } from "./ActionPicker";
import { ScanSpinner } from "./ScanSpinner";

interface ResultsHeaderProps {
  summary: ScanSummary;
  isScanning: boolean;
  selectedCount: number;
  isProcessing: boolean;
  chosenAction: DuplicateAction;
  actionMenuOpen: boolean;
  onActionMenuOpenChange(open: boolean): void;
  onChooseAction(action: DuplicateAction): void;
  onSelectAll(): void;
  onDeselectAll(): void;
  onRemove(): void;
}

export function ResultsHeader(props: ResultsHeaderProps) {
  const { summary, isScanning, selectedCount, isProcessing } = props;
  const hasGroups = summary.totalGroups > 0;
  return (
    // In a narrow window the words give way first, then the buttons move to a line of their own;
    // the numbers are never cut.
    <div className="flex flex-wrap items-center justify-between gap-x-2 border-b border-mac-gray-border bg-[#fafafa] px-4 py-1 whitespace-pre max-sm:px-2">
      <div className="min-w-0 flex-[1_1_9rem]">
        <p className="flex text-xs font-medium text-mac-text">
          Found <span className="shrink-0 font-semibold">{summary.totalWastedStr}</span>
          <span className="min-w-0 overflow-hidden text-ellipsis"> of Wasted Space</span>
        </p>
        <div className="mt-0.5 flex items-center gap-2 text-[10px]">
          <span className="flex min-w-0 text-gray-500">
            <span className="shrink-0">{summary.totalGroups}</span>
            <span className="min-w-0 overflow-hidden text-ellipsis"> duplicate groups identified.</span>
          </span>
          {hasGroups && !isScanning && (
            <span className="flex shrink-0 items-center gap-2">
              <span className="text-gray-300" aria-hidden="true">
                |
              </span>
              <button type="button" onClick={props.onSelectAll} className="font-medium text-mac-blue hover:underline">
                Select All
              </button>
              <span className="text-gray-300" aria-hidden="true">
                |
              </span>
              <button
                type="button"
                onClick={props.onDeselectAll}
                className="font-medium text-gray-500 transition-colors hover:text-gray-700 hover:underline"
              >
                Deselect All
              </button>
            </span>
          )}
        </div>
      </div>
      {isScanning ? (
        <div className="ml-auto flex shrink-0 items-center gap-2">
          <ScanSpinner className="h-3 w-3 border-2 border-blue-500" />
          <span className="text-xs font-medium text-blue-500">Scanning...</span>
        </div>
      ) : (
        hasGroups && (
          <div className="ml-auto flex min-w-0 items-center gap-2 py-0.5">
            <ActionPicker
              chosenAction={props.chosenAction}
              menuOpen={props.actionMenuOpen}
              onMenuOpenChange={props.onActionMenuOpenChange}
              onChoose={props.onChooseAction}
            />
            <button
              type="button"
              onClick={props.onRemove}
              disabled={isProcessing || selectedCount === 0}
              title={selectedCount === 0 ? "Select files to remove" : ""}
              className="flex shrink-0 items-center gap-1.5 rounded bg-red-500 px-3 py-1 text-xs font-medium text-white shadow-sm transition-colors hover:bg-red-600 disabled:opacity-50"
            >
              <Trash2 size={12} aria-hidden="true" />
              {isProcessing ? "Processing..." : "Remove"}
            </button>
          </div>
        )
      )}
    </div>
  );
}
