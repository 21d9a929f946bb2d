// The two screens of the main area that show no results.
import { Search } from "lucide-react";
import type { ScanMode } from "../ipc";
import { RingSpinner } from "../components/RingSpinner";

export function AnalyzingScreen({ scanMode }: { scanMode: ScanMode }) {
  return (
    <div className="absolute inset-0 z-10 flex flex-col items-center justify-center bg-white/80">
      <RingSpinner size={32} />
      <h2 className="mt-3 text-sm font-semibold text-mac-text">Analyzing Data</h2>
      <p className="mt-1 text-[10px] text-gray-500">
        {scanMode === "fast" ? "Comparing filenames and sizes..." : "Matching exact file contents..."}
      </p>
    </div>
  );
}

export function EmptyScanState() {
  return (
    <div className="flex flex-1 flex-col items-center justify-center">
      <Search size={32} className="opacity-20" aria-hidden="true" />
      <p className="mt-2 text-xs text-gray-400">Select a disk and scan mode to begin</p>
    </div>
  );
}
