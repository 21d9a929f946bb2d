import { ChevronDown, HardDrive } from "lucide-react";
import type { DiskInfo } from "../ipc";
import { DropdownMenu } from "./DropdownMenu";
import { targetLabel } from "./targetLabel";

interface TargetPickerProps {
  targetPath: string;
  disks: readonly DiskInfo[];
  menuOpen: boolean;
  onMenuOpenChange(open: boolean): void;
  onChoose(path: string): void;
}

export function TargetPicker({ targetPath, disks, menuOpen, onMenuOpenChange, onChoose }: TargetPickerProps) {
  return (
    <DropdownMenu
      menuOpen={menuOpen}
      onMenuOpenChange={onMenuOpenChange}
      triggerTitle={targetPath}
      triggerClassName="flex w-full items-center gap-2 rounded-md border border-mac-gray-border bg-white px-2 py-1.5 text-xs font-medium text-gray-700 transition-colors hover:bg-gray-50 focus:ring-1 focus:ring-mac-blue focus:outline-none"
      trigger={
        <>
          <HardDrive size={13} className="shrink-0 text-gray-400" aria-hidden="true" />
          <span className="min-w-0 flex-1 truncate text-left">{targetLabel(targetPath, disks)}</span>
          <ChevronDown
            size={14}
            aria-hidden="true"
            className={`shrink-0 transition-transform ${menuOpen ? "rotate-180" : ""}`}
          />
        </>
      }
      menuLabel="Targets"
      menuClassName="absolute top-full right-0 left-0 z-50 mt-1 overflow-hidden rounded-md border border-gray-200 bg-white shadow-lg"
    >
      {disks.map((disk) => (
        <button
          key={disk.id}
          type="button"
          role="menuitem"
          onClick={() => {
            onChoose(disk.id);
            onMenuOpenChange(false);
          }}
          className="group block w-full px-3 py-1.5 text-left text-xs text-gray-700 -outline-offset-2 transition-colors hover:bg-mac-blue hover:text-white"
        >
          <span className="block truncate font-medium">{disk.name}</span>
          <span className="block truncate text-[9px] text-gray-400 group-hover:text-blue-200">{disk.id}</span>
        </button>
      ))}
    </DropdownMenu>
  );
}
