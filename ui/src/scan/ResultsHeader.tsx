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
    <div className="flex items-center justify-between gap-2 border-b border-mac-gray-border bg-[#fafafa] px-4 py-1 whitespace-nowrap">
      {/* Two lines at any count: only the count's text gives way, in a font too wide to hold it all. */}
      <div className="min-w-0">
        <p className="truncate text-xs font-medium text-mac-text">
          Found <span className="font-semibold">{summary.totalWastedStr}</span> of Wasted Space
        </p>
        <div className="mt-0.5 flex items-center gap-2 text-[10px]">
          <span className="min-w-0 truncate text-gray-500">{summary.totalGroups} duplicate groups identified.</span>
          {hasGroups && !isScanning && (
            <>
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
            </>
          )}
        </div>
      </div>
      {isScanning ? (
        <div className="flex shrink-0 items-center gap-2">
          <ScanSpinner className="h-3 w-3 border-2 border-blue-500" />
          <span className="text-xs font-medium text-blue-500">Scanning...</span>
        </div>
      ) : (
        hasGroups && (
          <div className="flex shrink-0 items-center gap-2">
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
              className="flex items-center gap-1.5 rounded bg-red-500 px-3 py-1 text-xs font-medium text-white shadow-sm transition-colors hover:bg-red-600 disabled:opacity-50"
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
