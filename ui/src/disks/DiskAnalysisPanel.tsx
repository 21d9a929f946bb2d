import { useEffect, useRef, useState } from "react";
import { Search } from "lucide-react";
import { analyzeDisk, type DiskAnalysis, type DiskInfo } from "../ipc";
import { RingSpinner } from "../components/RingSpinner";
import { readRequestExclusions } from "../settings/exclusions";
import { SpaceRing } from "./SpaceRing";
import { UsageLists } from "./UsageLists";

interface DiskAnalysisPanelProps {
  disk: DiskInfo;
  onScanDuplicates?: () => void;
}

/** The shown disk's space ring and the lists of its largest folders and file types. */
export function DiskAnalysisPanel({ disk, onScanDuplicates }: DiskAnalysisPanelProps) {
  // The outcome of the latest request, with the disk it was made for: the
  // analysis, or null when it failed.
  const [settled, setSettled] = useState<{ disk: DiskInfo; analysis: DiskAnalysis | null } | null>(null);
  // Only the latest request may fill the lists or lift the cover: replies for
  // a disk shown earlier can arrive in any order.
  const latestRequest = useRef(0);

  useEffect(() => {
    const request = ++latestRequest.current;
    (async () => {
      let analysis: DiskAnalysis | null = null;
      try {
        analysis = await analyzeDisk(disk.id, readRequestExclusions());
      } catch (error) {
        console.error("Failed to analyze disk:", error);
      }
      if (request === latestRequest.current) setSettled({ disk, analysis });
    })();
  }, [disk]);

  // Busy from the first drawing of a disk on, so no frame shows the lists of the previous one.
  const busy = settled?.disk !== disk;
  const analysis = busy ? null : settled.analysis;

  return (
    <div className="flex flex-1 gap-4 overflow-hidden bg-white p-4">
      <div className="flex flex-1 flex-col items-center justify-center">
        <SpaceRing disk={disk} />
        {onScanDuplicates && (
          <button
            type="button"
            onClick={onScanDuplicates}
            className="mt-6 flex items-center rounded-md bg-mac-blue px-6 py-2 text-sm font-semibold text-white shadow-sm transition-colors hover:bg-blue-600"
          >
            <Search size={16} className="mr-2" />
            Scan Duplicates
          </button>
        )}
      </div>
      <div className="relative flex-1 overflow-y-auto border-l border-mac-gray-border pr-2 pl-4">
        {busy && (
          <div className="absolute inset-0 z-10 flex flex-col items-center justify-center bg-white/80">
            <RingSpinner size={24} />
            <p className="mt-3 text-xs text-gray-600">Scanning {disk.name}...</p>
          </div>
        )}
        <UsageLists analysis={analysis} busy={busy} />
      </div>
    </div>
  );
}
