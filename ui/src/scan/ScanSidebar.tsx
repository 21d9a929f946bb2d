import { ArrowLeft, Funnel } from "lucide-react";
import type { DiskInfo, FileTypeFilter, ScanMode } from "../ipc";
import { Caption } from "./Caption";
import { FileTypePicker } from "./FileTypePicker";
import { TargetPicker } from "./TargetPicker";

interface ScanSidebarProps {
  onBack(): void;
  disks: readonly DiskInfo[];
  targetPath: string;
  onTargetChange(path: string): void;
  targetMenuOpen: boolean;
  onTargetMenuOpenChange(open: boolean): void;
  typeFilter: FileTypeFilter;
  onTypeFilterChange(next: FileTypeFilter): void;
  scanMode: ScanMode;
  isScanning: boolean;
  hasSummary: boolean;
  onStart(): void;
  onStop(): void;
}

export function ScanSidebar(props: ScanSidebarProps) {
  const { isScanning, hasSummary, scanMode } = props;
  return (
    <aside className="flex w-55 shrink-0 flex-col max-sm:w-40 gap-4 overflow-y-auto border-r border-mac-gray-border bg-[#f8f8f8] p-2">
      <button
        type="button"
        onClick={props.onBack}
        className="flex w-fit items-center gap-1 text-[11px] font-medium text-mac-blue transition-opacity hover:opacity-70"
      >
        <ArrowLeft size={14} aria-hidden="true" />
        {" Back"}
      </button>

      <section>
        <Caption>Target</Caption>
        <TargetPicker
          targetPath={props.targetPath}
          disks={props.disks}
          menuOpen={props.targetMenuOpen}
          onMenuOpenChange={props.onTargetMenuOpenChange}
          onChoose={props.onTargetChange}
        />
      </section>

      <section>
        <Caption>
          {!isScanning && hasSummary ? (
            <>
              <Funnel size={10} aria-hidden="true" />
              {" Filter Results"}
            </>
          ) : (
            "File Types"
          )}
        </Caption>
        <FileTypePicker typeFilter={props.typeFilter} onChange={props.onTypeFilterChange} />
      </section>

      <section className="mt-auto mb-8 flex flex-col gap-3 pt-4">
        {(isScanning || hasSummary) && (
          <div className="flex items-center justify-between rounded border border-mac-gray-border bg-[#f8f8f8] px-2 py-1.5">
            <Caption className="">Scan Mode</Caption>
            <span className={`text-[10px] font-bold ${scanMode === "fast" ? "text-blue-500" : "text-purple-500"}`}>
              {scanMode === "fast" ? "FAST SCAN" : "DEEP SCAN"}
            </span>
          </div>
        )}
        {isScanning ? (
          <button
            key="stop"
            type="button"
            onClick={props.onStop}
            className="flex w-full items-center justify-center gap-2 rounded bg-red-500 py-2 text-xs font-medium text-white shadow-sm transition-colors hover:bg-red-600"
          >
            <span className="h-2 w-2 bg-white" aria-hidden="true" />
            Stop Scan
          </button>
        ) : (
          <button
            key="start"
            type="button"
            onClick={props.onStart}
            disabled={props.targetPath === ""}
            className="w-full rounded bg-mac-blue py-2 text-xs font-medium text-white shadow-sm transition-colors hover:bg-blue-600 disabled:cursor-not-allowed disabled:opacity-50"
          >
            Start Scan
          </button>
        )}
      </section>
    </aside>
  );
}
