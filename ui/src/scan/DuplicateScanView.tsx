import type { DiskInfo } from "../ipc";

export interface DuplicateScanViewProps {
  isOpen: boolean;
  onClose: () => void;
  disks: DiskInfo[];
  initialPath?: string;
}

/** Stand-in for the duplicate scan view: a cover over the page body with a way back. */
export function DuplicateScanView({ isOpen, onClose, initialPath }: DuplicateScanViewProps) {
  if (!isOpen) return null;
  return (
    <section
      aria-label="Duplicate scan"
      data-scan-view-placeholder=""
      className="absolute inset-0 z-50 flex flex-col overflow-hidden rounded-b-xl bg-white p-2"
    >
      <button type="button" onClick={onClose} className="self-start text-[11px] font-medium text-mac-blue">
        Back
      </button>
      <p className="truncate text-xs text-gray-500">{initialPath}</p>
    </section>
  );
}
