// The two screens of the main area that show no results.
import { Search } from "lucide-react";
import { useEffect, useState } from "react";
import type { ScanMode } from "../ipc";
import { RingSpinner } from "../components/RingSpinner";
import { countText } from "./countText";
import type { ScanProgressView } from "./useScanProgress";

/** "0:42", "12:05", "1:02:03". */
function elapsedText(milliseconds: number): string {
  const seconds = Math.max(0, Math.floor(milliseconds / 1000));
  const two = (value: number) => String(value).padStart(2, "0");
  const hours = Math.floor(seconds / 3600);
  const minutes = Math.floor(seconds / 60) % 60;
  return hours > 0 ? `${hours}:${two(minutes)}:${two(seconds % 60)}` : `${minutes}:${two(seconds % 60)}`;
}

/** The time since `startedAt`, moving on every second. */
function useElapsed(startedAt: number): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, []);
  return now - startedAt;
}

export function AnalyzingScreen({ scanMode, progress }: { scanMode: ScanMode; progress: ScanProgressView }) {
  const elapsed = useElapsed(progress.startedAt);
  const { counts } = progress;
  return (
    <div className="absolute inset-0 z-10 flex flex-col items-center justify-center bg-white/80">
      <RingSpinner size={32} />
      <h2 className="mt-3 text-sm font-semibold text-mac-text">Analyzing Data</h2>
      <p className="mt-1 text-[10px] text-gray-500">
        {scanMode === "fast" ? "Comparing filenames and sizes..." : "Matching exact file contents..."}
      </p>
      {counts && (
        <p className="mt-2 flex gap-2 text-[10px] text-gray-600 tabular-nums">
          <span>{countText(counts.filesFound)} files found</span>
          <span aria-hidden="true">·</span>
          <span>{countText(counts.filesCompared)} compared</span>
          <span aria-hidden="true">·</span>
          <span>{counts.bytesReadStr} read</span>
        </p>
      )}
      <p className="mt-1 text-[10px] text-gray-400 tabular-nums">{elapsedText(elapsed)} elapsed</p>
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
