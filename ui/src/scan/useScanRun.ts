// The scan itself: its target and mode, whether it runs, whether it was stopped, its progress,
// and the type filter's changes, which show the results afresh once the scan is over.
import { useCallback, useState } from "react";
import { advancedScan, cancelScan, type DiskInfo, type FileTypeFilter, type ScanMode } from "../ipc";
import { readScanExclusions } from "../settings/exclusions";
import type { ResultsPages } from "./useResultsPages";
import { useScanEvents } from "./useScanEvents";
import { useScanProgress } from "./useScanProgress";
import type { ShowResults } from "./useShowResults";
import type { TypeFilter } from "./useTypeFilter";

export interface ScanRunProps {
  isOpen: boolean;
  disks: readonly DiskInfo[];
  initialPath?: string | null;
  filter: TypeFilter;
  pages: ResultsPages;
  showResults: ShowResults;
  /** Runs as a scan starts, in the same render: whatever showed the last scan is put away. */
  onStart(): void;
}

export function useScanRun({ isOpen, disks, initialPath, filter, pages, showResults, onStart }: ScanRunProps) {
  const [targetPath, setTargetPath] = useState(() => initialPath || disks[0]?.id || "");
  const [scanMode, setScanMode] = useState<ScanMode>("fast");
  const [isScanning, setIsScanning] = useState(false);
  const [stopped, setStopped] = useState(false);
  const scanProgress = useScanProgress(isScanning);

  // A target chosen outside the view wins whenever the view is opened on it.
  const [adopted, setAdopted] = useState({ isOpen, initialPath });
  if (adopted.isOpen !== isOpen || adopted.initialPath !== initialPath) {
    setAdopted({ isOpen, initialPath });
    if (isOpen && initialPath) setTargetPath(initialPath);
  }

  const endScan = useCallback(() => setIsScanning(false), []);
  useScanEvents({ filterRef: filter.ref, pages, showResults, endScan });

  const startScan = async (mode: ScanMode) => {
    if (targetPath === "") return;
    setScanMode(mode);
    onStart();
    setIsScanning(true);
    setStopped(false);
    try {
      const exclusions = readScanExclusions();
      await advancedScan(targetPath, mode, exclusions, filter.ref.current);
    } catch (error) {
      console.error("Scan failed to start:", error);
      setIsScanning(false);
    }
  };

  const stopScan = async () => {
    try {
      await cancelScan();
      setIsScanning(false);
      setStopped(true);
    } catch (error) {
      console.error("Failed to cancel scan:", error);
    }
  };

  /** What the scan found is on show: not after a stop that came before any group. */
  const hasResults = pages.summary !== null && !(stopped && pages.summary.totalGroups === 0);

  const changeFilter = async (next: FileTypeFilter) => {
    filter.change(next);
    // During a scan the next event picks the new filter up through the reference.
    if (isScanning || !hasResults) return;
    // From here the results follow the filter, which may match none of them.
    setStopped(false);
    try {
      // A later change wins over one still on its way.
      await showResults(next, 1, { isCurrent: () => filter.ref.current === next, pageRequired: true });
    } catch (error) {
      console.error("Failed to refetch summary with filter:", error);
    }
  };

  return {
    targetPath,
    setTargetPath,
    scanMode,
    setScanMode,
    isScanning,
    scanProgress,
    hasResults,
    startScan,
    stopScan,
    changeFilter,
  };
}

export type ScanRun = ReturnType<typeof useScanRun>;
