import { useEffect, useRef, useState, type ReactNode } from "react";
import { Clock, File as FileIcon, HardDrive, Hash } from "lucide-react";
import { getFileProperties, type FileProperties } from "../ipc";
import { ModalOverlay } from "../components/ModalOverlay";
import { RingSpinner } from "../components/RingSpinner";
import { SheetHeader } from "../components/SheetHeader";

interface FilePropertiesDialogProps {
  isOpen: boolean;
  filePath: string;
  onClose: () => void;
}

/** Seconds since 1970 as the locale writes a date with time; 0 means the system did not know. */
export function formatFileTime(seconds: number): string {
  return seconds === 0 ? "Unknown" : new Date(seconds * 1000).toLocaleString();
}

export function formatByteCount(bytes: number): string {
  return `${bytes.toLocaleString()} bytes`;
}

interface PropertyRowProps {
  icon: ReactNode;
  label: string;
  children: ReactNode;
  /** The location row: top-aligned icon and padding all round, for a path that wraps. */
  tall?: boolean;
}

function PropertyRow({ icon, label, children, tall = false }: PropertyRowProps) {
  return (
    <li
      className={`flex border-b border-gray-100 last:border-b-0 ${tall ? "items-start p-2" : "items-center px-3 py-2"}`}
    >
      <span className="flex w-6 shrink-0 justify-center text-gray-400">{icon}</span>
      <div className="min-w-0">
        <div className="mb-0.5 text-[9px] font-medium tracking-wider text-gray-400 uppercase">{label}</div>
        <div className="break-all text-gray-700">{children}</div>
      </div>
    </li>
  );
}

/** Name, location, size and times of one file, as the host reads them. */
export function FilePropertiesDialog({ isOpen, filePath, onClose }: FilePropertiesDialogProps) {
  // The reply for one path: its properties, or null when the request failed.
  const [answer, setAnswer] = useState<{ path: string; properties: FileProperties | null } | null>(null);
  const latestRequest = useRef(0);

  useEffect(() => {
    const request = ++latestRequest.current;
    setAnswer(null);
    if (!isOpen || filePath === "") return;
    getFileProperties(filePath)
      .then((properties) => ({ path: filePath, properties }))
      .catch((error: unknown) => {
        console.error(error);
        return { path: filePath, properties: null };
      })
      .then((settled) => {
        if (request === latestRequest.current) setAnswer(settled);
      });
  }, [isOpen, filePath]);

  // Loading from the first drawing on, so an opening never flashes the failure text.
  const loading = isOpen && filePath !== "" && answer?.path !== filePath;
  const properties = answer?.path === filePath ? answer.properties : null;

  if (!isOpen) return null;

  let content;
  if (loading) {
    content = (
      <div className="flex h-40 flex-col items-center justify-center">
        <RingSpinner size={24} />
        <p className="mt-2 text-[10px] text-gray-500">Loading properties...</p>
      </div>
    );
  } else if (properties) {
    content = (
      <div className="flex flex-col items-center">
        <FileIcon size={30} className="mb-2 text-mac-blue" />
        <h3 className="text-center text-sm font-semibold break-all text-gray-800">{properties.name}</h3>
        <p className="mt-1 text-[11px] text-gray-500">{properties.size_str}</p>
        <ul className="mt-2 w-full text-[11px]">
          <PropertyRow icon={<HardDrive size={12} />} label="Location" tall>
            {properties.path}
          </PropertyRow>
          <PropertyRow icon={<Hash size={12} />} label="Size in Bytes">
            {formatByteCount(properties.size_bytes)}
          </PropertyRow>
          <PropertyRow icon={<Clock size={12} />} label="Created">
            {formatFileTime(properties.created_secs)}
          </PropertyRow>
          <PropertyRow icon={<Clock size={12} />} label="Modified">
            {formatFileTime(properties.modified_secs)}
          </PropertyRow>
        </ul>
      </div>
    );
  } else {
    content = (
      <div className="flex h-40 items-center justify-center text-xs text-red-500">Failed to load properties.</div>
    );
  }

  return (
    <ModalOverlay label="File Properties" className="z-60 bg-black/30 p-4" onEscape={onClose}>
      <div className="w-100 overflow-hidden rounded-lg border border-gray-200 bg-white shadow-2xl">
        <SheetHeader
          title="File Properties"
          onClose={onClose}
          borderClass="border-gray-300"
          titleClass="text-xs font-semibold text-gray-800"
        />
        <div className="bg-[#fdfdfd] p-5">{content}</div>
        <div className="flex justify-end border-t border-gray-200 bg-gray-50 px-4 py-3">
          <button
            type="button"
            onClick={onClose}
            className="rounded bg-mac-blue px-4 py-1 text-xs font-medium text-white shadow-sm transition-colors hover:bg-blue-600"
          >
            Close
          </button>
        </div>
      </div>
    </ModalOverlay>
  );
}
