import { useLayoutEffect, useRef, useState } from "react";
import { Plus, Trash } from "lucide-react";
import { pickFolder } from "../ipc";
import { SheetFrame } from "../components/SheetFrame";
import { loadExclusionsForEditing, storeExclusions } from "../settings/exclusions";

interface PreferencesDialogProps {
  isOpen: boolean;
  onClose: () => void;
}

/** Edits the folder-exclusion list; every change is stored at once. */
export function PreferencesDialog({ isOpen, onClose }: PreferencesDialogProps) {
  const [folders, setFolders] = useState<string[]>([]);
  // The picker answers later; compare against the list as it is then.
  const shown = useRef<string[]>([]);
  const list = useRef<HTMLUListElement>(null);
  // Counts additions: each one brings the row just added into view, below the fold or not.
  const [added, setAdded] = useState(0);

  const show = (list: string[]) => {
    shown.current = list;
    setFolders(list);
  };

  const showAndStore = (list: string[]) => {
    show(list);
    storeExclusions(list);
  };

  // Before the first paint of an opening, so it never shows what the last one left.
  useLayoutEffect(() => {
    if (isOpen) show(loadExclusionsForEditing());
  }, [isOpen]);

  useLayoutEffect(() => {
    if (added > 0) list.current?.lastElementChild?.scrollIntoView({ block: "nearest" });
  }, [added]);

  const addFolder = async () => {
    let picked: string | null;
    try {
      picked = await pickFolder("Select Folder to Exclude");
    } catch (error) {
      console.error("Failed to open dialog", error);
      return;
    }
    if (typeof picked !== "string" || picked === "" || shown.current.includes(picked)) return;
    showAndStore([...shown.current, picked]);
    setAdded((count) => count + 1);
  };

  const removeFolder = (folder: string) => {
    showAndStore(shown.current.filter((entry) => entry !== folder));
  };

  if (!isOpen) return null;

  return (
    <SheetFrame title="Preferences" widthClass="w-125" onClose={onClose}>
      <div className="p-6">
        <h3 className="mb-2 text-sm font-semibold text-mac-text">Folder Exclusions</h3>
        <p className="mb-4 text-xs text-gray-500">
          These folders will be ignored during disk scanning to speed up the process and protect critical
          files.
        </p>
        <div className="mb-3 h-50 overflow-y-auto rounded border border-mac-gray-border bg-[#fafafa]">
          {folders.length === 0 ? (
            <div className="flex h-full items-center justify-center text-xs text-gray-400">
              No folders excluded.
            </div>
          ) : (
            <ul ref={list} aria-label="Excluded folders">
              {folders.map((folder, index) => (
                <li
                  key={`${index}:${folder}`}
                  className="flex items-center justify-between border-b border-gray-100 px-3 py-2 text-xs last:border-b-0"
                >
                  <span className="truncate text-gray-700">{folder}</span>
                  <button
                    type="button"
                    aria-label={`Remove ${folder}`}
                    onClick={() => removeFolder(folder)}
                    className="text-gray-400 transition-colors hover:text-red-500"
                  >
                    <Trash size={14} />
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>
        <div className="flex items-center justify-between gap-3">
          <p className="text-xs text-gray-500">Trash folders are never searched for duplicates.</p>
          <button
            type="button"
            onClick={addFolder}
            className="flex items-center rounded border border-mac-gray-border bg-white px-3 py-1.5 text-xs text-mac-text transition-colors hover:bg-gray-50"
          >
            <Plus size={14} className="mr-1" />
            Add Folder
          </button>
        </div>
      </div>
    </SheetFrame>
  );
}
