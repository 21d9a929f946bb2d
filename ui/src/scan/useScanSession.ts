// The state of the duplicate scan view and everything that fills it: starting
// and stopping a scan, the two scan events, the type filter, and loading pages
// and selections. The view lives as long as the page, so the event handlers are
// registered once and read the page number and the filter through references
// that every change keeps current.
import { useCallback, useEffect, useRef, useState } from "react";
import {
  advancedScan,
  cancelScan,
  getAllDuplicates,
  getScanPage,
  getScanSummary,
  listen,
  type DiskInfo,
  type DuplicateAction,
  type DuplicateGroup,
  type FileFailure,
  type FileTypeFilter,
  type ScanMode,
  type ScanSummary,
  type UnlistenFn,
} from "../ipc";
import { errorText } from "./errorText";
import { allFilesFilter } from "./fileTypes";
import { readScanExclusions } from "../preferences/exclusions";
import { SelectionMap } from "./selection";

export const resultsPageSize = 50;

export interface ActionProgressState {
  isOpen: boolean;
  /** "partial": some files could not be handled; "failed": the command itself failed. */
  status: "idle" | "processing" | "success" | "partial" | "failed";
  message: string;
  /** After a partial action: every file left where it was, in the order of the request. */
  failures?: readonly FileFailure[];
}

export const closedProgress: ActionProgressState = { isOpen: false, status: "idle", message: "" };

export interface ScanSessionProps {
  isOpen: boolean;
  disks: readonly DiskInfo[];
  initialPath?: string | null;
}

export function pageCountFor(summary: ScanSummary): number {
  return Math.ceil(summary.totalGroups / resultsPageSize);
}

/** Every file but the first of each group is checked when a page arrives. */
function preselection(groups: readonly DuplicateGroup[]): SelectionMap {
  return SelectionMap.of(groups.flatMap((group) => group.files.slice(1)));
}

export function useScanSession({ isOpen, disks, initialPath }: ScanSessionProps) {
  const [targetPath, setTargetPath] = useState(() => initialPath || disks[0]?.id || "");
  const [scanMode, setScanMode] = useState<ScanMode>("fast");
  const [isScanning, setIsScanning] = useState(false);
  const [summary, setSummary] = useState<ScanSummary | null>(null);
  const [pageGroups, setPageGroups] = useState<DuplicateGroup[]>([]);
  const [currentPage, setCurrentPage] = useState(1);
  const [pageCount, setPageCount] = useState(0);
  const [selection, setSelection] = useState(SelectionMap.empty);
  const [chosenAction, setChosenAction] = useState<DuplicateAction>("trash");
  const [typeFilter, setTypeFilter] = useState<FileTypeFilter>(allFilesFilter);
  const [targetMenuOpen, setTargetMenuOpen] = useState(false);
  const [modeDialogOpen, setModeDialogOpen] = useState(false);
  const [actionMenuOpen, setActionMenuOpen] = useState(false);
  const [deleteConfirmOpen, setDeleteConfirmOpen] = useState(false);
  const [propertiesPath, setPropertiesPath] = useState<string | null>(null);
  const [pageError, setPageError] = useState("");
  const [actionProgress, setActionProgress] = useState(closedProgress);

  const currentPageRef = useRef(1);
  const typeFilterRef = useRef<FileTypeFilter>(typeFilter);

  // A target chosen outside the view wins whenever the view is opened on it.
  const [adopted, setAdopted] = useState({ isOpen, initialPath });
  if (adopted.isOpen !== isOpen || adopted.initialPath !== initialPath) {
    setAdopted({ isOpen, initialPath });
    if (isOpen && initialPath) setTargetPath(initialPath);
  }

  const goToPageNumber = useCallback((page: number) => {
    currentPageRef.current = page;
    setCurrentPage(page);
  }, []);

  /** Takes a new summary; a page past its last (the list shrank) gives way to the last one. */
  const applySummary = useCallback(
    (next: ScanSummary) => {
      setSummary(next);
      const count = pageCountFor(next);
      setPageCount(count);
      if (currentPageRef.current > count) goToPageNumber(Math.max(1, count));
    },
    [goToPageNumber],
  );

  /** `isCurrent`, when given, is asked once the page arrives whether it is still wanted. */
  const loadPage = useCallback(async (page: number, isCurrent: () => boolean = () => true) => {
    try {
      const groups = await getScanPage(page, resultsPageSize, typeFilterRef.current);
      if (!isCurrent()) return;
      setPageGroups(groups);
      setSelection(preselection(groups));
      setPageError("");
    } catch (error) {
      console.error("Failed to fetch page", error);
      setPageError(`Failed to fetch page: ${errorText(error)}`);
    }
  }, []);

  const selectAllDuplicates = useCallback(async (filter: FileTypeFilter) => {
    try {
      setSelection(SelectionMap.of(await getAllDuplicates(filter)));
    } catch (error) {
      console.error("Failed to fetch all duplicates:", error);
    }
  }, []);

  useEffect(() => {
    // Progress comes faster than a large page is fetched and drawn: one reload runs at a time,
    // and the events that come meanwhile make one more after it, so the page stays responsive.
    // A reload still under way when the scan completes is dropped, as its page is stale.
    let reloading = false;
    let reloadAgain = false;
    let completions = 0;
    const reload = async () => {
      const completionsAtStart = completions;
      let live: ScanSummary;
      try {
        live = await getScanSummary(typeFilterRef.current);
      } catch (error) {
        console.error("Failed to fetch live summary:", error);
        return;
      }
      if (completions !== completionsAtStart) return;
      applySummary(live);
      await loadPage(currentPageRef.current, () => completions === completionsAtStart);
    };
    const onProgress = async () => {
      if (reloading) {
        reloadAgain = true;
        return;
      }
      reloading = true;
      try {
        do {
          reloadAgain = false;
          await reload();
        } while (reloadAgain);
      } finally {
        reloading = false;
      }
    };

    const onComplete = async () => {
      completions += 1;
      reloadAgain = false;
      setIsScanning(false);
      let final: ScanSummary;
      try {
        final = await getScanSummary(typeFilterRef.current);
      } catch {
        return; // The scan is over either way; the view keeps what it has.
      }
      applySummary(final);
      await loadPage(currentPageRef.current);
      await selectAllDuplicates(typeFilterRef.current);
    };

    let mounted = true;
    const stops: UnlistenFn[] = [];
    const keep = (pending: Promise<UnlistenFn>) =>
      pending.then(
        (stop) => (mounted ? stops.push(stop) : stop()),
        (error: unknown) => console.error("Failed to listen for scan events:", error),
      );
    void keep(listen("scan_progress", () => void onProgress()));
    void keep(listen("scan_complete", () => void onComplete()));
    return () => {
      mounted = false;
      for (const stop of stops) stop();
    };
  }, [applySummary, loadPage, selectAllDuplicates]);

  const startScan = async (mode: ScanMode) => {
    if (targetPath === "") return;
    setScanMode(mode);
    setModeDialogOpen(false);
    setIsScanning(true);
    setSummary(null);
    setPageGroups([]);
    setSelection(SelectionMap.empty);
    setPageError("");
    goToPageNumber(1);
    try {
      const exclusions = readScanExclusions();
      await advancedScan(targetPath, mode, exclusions, typeFilterRef.current);
    } catch (error) {
      console.error("Scan failed to start:", error);
      setIsScanning(false);
    }
  };

  const stopScan = async () => {
    try {
      await cancelScan();
      setIsScanning(false);
    } catch (error) {
      console.error("Failed to cancel scan:", error);
    }
  };

  const changeFilter = async (next: FileTypeFilter) => {
    typeFilterRef.current = next;
    setTypeFilter(next);
    // During a scan the next event picks the new filter up through the reference.
    if (isScanning || summary === null) return;
    try {
      applySummary(await getScanSummary(next));
      goToPageNumber(1);
      setPageGroups(await getScanPage(1, resultsPageSize, next));
      setSelection(SelectionMap.empty);
      await selectAllDuplicates(next);
    } catch (error) {
      console.error("Failed to refetch summary with filter:", error);
    }
  };

  const goToPage = (page: number) => {
    if (page < 1 || page > pageCount) return;
    goToPageNumber(page);
    void loadPage(page);
    setSelection(SelectionMap.empty);
  };

  return {
    targetPath,
    setTargetPath,
    scanMode,
    setScanMode,
    isScanning,
    summary,
    applySummary,
    pageGroups,
    currentPage,
    currentPageRef,
    goToPageNumber,
    pageCount,
    selection,
    setSelection,
    chosenAction,
    setChosenAction,
    typeFilter,
    typeFilterRef,
    targetMenuOpen,
    setTargetMenuOpen,
    modeDialogOpen,
    setModeDialogOpen,
    actionMenuOpen,
    setActionMenuOpen,
    deleteConfirmOpen,
    setDeleteConfirmOpen,
    propertiesPath,
    setPropertiesPath,
    pageError,
    actionProgress,
    setActionProgress,
    selectedCount: selection.count,
    isProcessing: actionProgress.status === "processing",
    loadPage,
    selectAllDuplicates,
    startScan,
    stopScan,
    changeFilter,
    goToPage,
  };
}

export type ScanSession = ReturnType<typeof useScanSession>;
