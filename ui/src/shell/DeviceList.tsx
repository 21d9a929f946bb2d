import { HardDrive } from "lucide-react";
import type { DiskInfo } from "../ipc";

interface DeviceListProps {
  disks: DiskInfo[];
  selectedDiskId: string;
  onSelect: (diskId: string) => void;
  onEject: (diskId: string) => void;
}

/** The column of disks; the selected one is highlighted, removable ones can be ejected. */
export function DeviceList({ disks, selectedDiskId, onSelect, onEject }: DeviceListProps) {
  return (
    <aside className="flex h-full w-46 shrink-0 flex-col border-r border-mac-gray-border bg-[#f8f8f8]">
      <h2 className="px-4 py-2 text-xs font-semibold tracking-wider text-gray-500 uppercase">Devices</h2>
      <ul aria-label="Devices" className="flex-1 space-y-1 overflow-y-auto px-2">
        {disks.map((disk) => {
          const selected = disk.id === selectedDiskId;
          return (
            <li key={disk.id} className="group relative">
              <button
                type="button"
                aria-pressed={selected}
                onClick={() => onSelect(disk.id)}
                className={`flex w-full items-center rounded py-1.5 pr-8 pl-2 text-left text-sm transition-colors ${
                  selected ? "bg-mac-blue text-white" : "text-mac-text hover:bg-black/5"
                }`}
              >
                <HardDrive size={16} className={`mr-2 shrink-0 ${selected ? "text-white" : "text-gray-500"}`} />
                <span className="flex min-w-0 flex-col leading-tight">
                  <span className="truncate" title={disk.name}>
                    {disk.name}
                  </span>
                  <span
                    className={`truncate text-[10px] ${selected ? "text-white/80" : "text-gray-400"}`}
                    title={disk.id}
                  >
                    {disk.id}
                  </span>
                </span>
              </button>
              {disk.isRemovable && (
                <button
                  type="button"
                  title="Eject Disk"
                  onClick={() => onEject(disk.id)}
                  className={`absolute top-1/2 right-2 -translate-y-1/2 rounded-full p-1 opacity-0 transition-opacity group-hover:opacity-100 focus-visible:opacity-100 ${
                    selected ? "text-white hover:bg-white/20" : "text-gray-500 hover:bg-black/10"
                  }`}
                >
                  <img src="/eject.svg" alt="Eject" className="h-4 w-4" draggable={false} />
                </button>
              )}
            </li>
          );
        })}
      </ul>
    </aside>
  );
}
