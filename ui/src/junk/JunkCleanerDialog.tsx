import { useLayoutEffect, useRef, useState } from "react";
import { CircleAlert, Trash2 } from "lucide-react";
import { cleanJunkFiles, scanJunk, type JunkReport } from "../ipc";
import { RingSpinner } from "../components/RingSpinner";
import { SheetFrame } from "../components/SheetFrame";
import { readRequestExclusions } from "../settings/exclusions";

interface JunkCleanerDialogProps {
  isOpen: boolean;
  onClose: () => void;
}

const primaryButton =
  "rounded-md bg-mac-blue px-6 py-2 text-sm text-white shadow-sm transition-colors hover:bg-blue-600";

/** Measures the user's stale temporary files and deletes them: intro, scanning, report, cleaning, done. */
export function JunkCleanerDialog({ isOpen, onClose }: JunkCleanerDialogProps) {
  const [scanning, setScanning] = useState(false);
  const [cleaning, setCleaning] = useState(false);
  const [report, setReport] = useState<JunkReport | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  // Each opening and each request takes a new number; a reply whose number is
  // no longer the latest belongs to an earlier opening and changes nothing.
  const latestRequest = useRef(0);

  // Before the first paint of an opening, so it never shows what the last one left.
  useLayoutEffect(() => {
    if (!isOpen) return;
    latestRequest.current++;
    setScanning(false);
    setCleaning(false);
    setReport(null);
    setMessage(null);
  }, [isOpen]);

  const scan = async () => {
    const request = ++latestRequest.current;
    setScanning(true);
    setReport(null);
    setMessage(null);
    try {
      const reply = await scanJunk(readRequestExclusions());
      if (request === latestRequest.current) setReport(reply);
    } catch (error) {
      console.error("Scan failed:", error);
    } finally {
      if (request === latestRequest.current) setScanning(false);
    }
  };

  const clean = async () => {
    const request = ++latestRequest.current;
    setCleaning(true);
    try {
      const reply = await cleanJunkFiles(readRequestExclusions());
      if (request === latestRequest.current) {
        setMessage(reply);
        setReport(null);
      }
    } catch (error) {
      console.error("Failed to clean junk:", error);
      if (request === latestRequest.current) setMessage("Failed to clean junk files.");
    } finally {
      if (request === latestRequest.current) setCleaning(false);
    }
  };

  if (!isOpen) return null;

  const junkTotal = report?.categories.reduce((sum, category) => sum + category.size_bytes, 0) ?? 0;

  let screen;
  if (scanning) {
    screen = (
      <div className="flex flex-col items-center">
        <RingSpinner size={32} />
        <p className="mt-4 text-sm text-gray-600">Scanning for junk files...</p>
      </div>
    );
  } else if (cleaning) {
    screen = (
      <div className="flex flex-col items-center">
        <RingSpinner size={32} colorClass="border-orange-500" />
        <p className="mt-4 text-sm text-gray-600">Cleaning junk files...</p>
      </div>
    );
  } else if (message !== null) {
    screen = (
      <div className="flex flex-col items-center text-center">
        <Trash2 size={48} className="mb-4 text-green-500" />
        <h3 className="mb-2 text-lg font-semibold text-mac-text">Clean Complete</h3>
        <p className="mb-6 text-sm text-gray-600">{message}</p>
        <button type="button" data-autofocus onClick={onClose} className={primaryButton}>
          Done
        </button>
      </div>
    );
  } else if (report !== null) {
    screen = (
      <div className="w-full">
        {/* A warning only when there is junk to warn of. */}
        <div
          className={`mb-6 flex items-center justify-center gap-2 ${junkTotal > 0 ? "text-orange-500" : "text-gray-500"}`}
        >
          <CircleAlert size={24} />
          <h3 className="text-lg font-semibold">{report.totalSizeStr} of Junk Found</h3>
        </div>
        <ul className="space-y-2 rounded border border-mac-gray-border bg-[#fafafa] p-3 text-xs text-gray-600">
          {report.categories.map((category) => (
            <li key={category.name} className="flex justify-between">
              <span>{category.name}</span>
              <span>{category.sizeStr}</span>
            </li>
          ))}
        </ul>
        <div className="mt-6 flex items-center justify-between">
          {/* The focus lands here rather than on Clean Now: an Enter held down on
              Scan for Junk must not go on to delete what the user has not yet seen. */}
          <button
            type="button"
            data-autofocus
            onClick={() => setReport(null)}
            className="rounded border border-mac-gray-border px-4 py-1.5 text-xs text-mac-text transition-colors hover:bg-gray-50"
          >
            Rescan
          </button>
          <button
            type="button"
            onClick={clean}
            disabled={junkTotal === 0 || cleaning}
            className="rounded bg-red-500 px-6 py-1.5 text-xs text-white transition-colors enabled:hover:bg-red-600 disabled:opacity-50"
          >
            Clean Now
          </button>
        </div>
      </div>
    );
  } else {
    screen = (
      <div className="flex flex-col items-center text-center">
        <Trash2 size={48} className="mb-4 text-gray-300" />
        <h3 className="mb-2 text-sm font-semibold text-mac-text">Clean System Junk</h3>
        <p className="mb-6 px-4 text-xs text-gray-500">
          Find and safely remove old temporary files to free up space.
        </p>
        <button type="button" data-autofocus onClick={scan} className={primaryButton}>
          Scan for Junk
        </button>
      </div>
    );
  }

  return (
    <SheetFrame title="Junk Cleaner" widthClass="w-112.5" onClose={onClose}>
      <div className="flex min-h-62.5 flex-col items-center justify-center p-8">{screen}</div>
    </SheetFrame>
  );
}
