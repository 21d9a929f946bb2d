import { Check } from "lucide-react";
import type { FileCategory, FileTypeFilter } from "../ipc";
import { allFilesFilter, fileTypeChips, includesAll, toggleChip } from "./fileTypes";

interface FileTypePickerProps {
  typeFilter: FileTypeFilter;
  onChange(next: FileTypeFilter): void;
}

const selectedLook = "border-mac-blue shadow-sm";
const idleLook = "border-mac-gray-border bg-white hover:border-gray-300";

export function FileTypePicker({ typeFilter, onChange }: FileTypePickerProps) {
  const allOn = includesAll(typeFilter);
  const isOn = (id: FileCategory) => typeFilter.includes(id);
  return (
    <div>
      <button
        type="button"
        aria-pressed={allOn}
        onClick={() => onChange(allFilesFilter())}
        className={`flex w-full items-center justify-between rounded-md border bg-white p-2 text-xs font-bold transition-colors ${
          allOn ? `${selectedLook} text-mac-blue` : `${idleLook} text-gray-600`
        }`}
      >
        ALL FILES
        {allOn && (
          <span className="flex h-4 w-4 items-center justify-center rounded-sm bg-mac-blue">
            <Check size={10} className="text-white" aria-hidden="true" />
          </span>
        )}
      </button>
      <div className="mt-2 grid grid-cols-2 gap-2 max-sm:grid-cols-1">
        {fileTypeChips.map(({ id, icon: Icon, iconColour }) => (
          <button
            key={id}
            type="button"
            aria-pressed={isOn(id)}
            onClick={() => onChange(toggleChip(typeFilter, id))}
            // The check sits on the corner, so that the longest name fits beside the icon.
            className={`relative flex min-w-0 items-center gap-1 rounded-md border bg-white px-1 py-1.5 transition-colors ${
              isOn(id) ? selectedLook : idleLook
            }`}
          >
            <Icon size={12} className={`shrink-0 ${iconColour}`} aria-hidden="true" />
            <span
              className={`min-w-0 flex-1 truncate text-left text-[9px] font-bold uppercase ${
                isOn(id) ? "text-mac-blue" : "text-mac-text"
              }`}
            >
              {id}
            </span>
            {isOn(id) && (
              // A white rim parts it from the chip's border; a heavier stroke keeps the 8 px mark legible.
              <span className="absolute -top-1.5 -right-1.5 flex h-3.5 w-3.5 items-center justify-center rounded-sm bg-mac-blue ring-2 ring-white">
                <Check size={8} strokeWidth={4} className="text-white" aria-hidden="true" />
              </span>
            )}
          </button>
        ))}
      </div>
    </div>
  );
}
