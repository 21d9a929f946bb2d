// What a running scan has done, as its scan_progress events tell it, and when the page
// started it. The counts of a scan start afresh with the next.
import { useEffect, useState } from "react";
import { onScanProgress, type ScanProgress, type UnlistenFn } from "../ipc";

export interface ScanProgressView {
  /** The latest counts of the running scan; null before its first report. */
  counts: ScanProgress | null;
  /** When the page started the scan, in Date.now() milliseconds. */
  startedAt: number;
}

export function useScanProgress(isScanning: boolean): ScanProgressView {
  const [counts, setCounts] = useState<ScanProgress | null>(null);
  const [startedAt, setStartedAt] = useState(0);
  const [wasScanning, setWasScanning] = useState(isScanning);
  if (wasScanning !== isScanning) {
    setWasScanning(isScanning);
    if (isScanning) {
      setCounts(null);
      setStartedAt(Date.now());
    }
  }

  useEffect(() => {
    let mounted = true;
    let stop: UnlistenFn | null = null;
    onScanProgress((progress) => {
      if (progress) setCounts(progress);
    }).then(
      (unlisten) => {
        if (mounted) stop = unlisten;
        else unlisten();
      },
      (error: unknown) => console.error("Failed to listen for scan progress:", error),
    );
    return () => {
      mounted = false;
      stop?.();
    };
  }, []);

  return { counts, startedAt };
}
