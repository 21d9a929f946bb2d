// The state of the duplicate scan view and everything that fills it: starting
// and stopping a scan, the two scan events, the type filter, and loading pages
// and selections. The view lives as long as the page, so the event handlers are
// registered once and read the page number and the filter through references
// that every change keeps current.
import { useCallback, useEffect, useRef, useState } from "react";
import {
  advancedScan,
  cancelScan,
  countDuplicates,
  getScanPageHead,
  getScanSummary,
  listen,
  onScanProgress,
  type DiskInfo,
  type ActionProgress,
  type DuplicateAction,
  type PageGroup,
  type FileFailure,
  type FileTypeFilter,
  type ScanCompletePayload,
  type ScanMode,
  type ScanSummary,
  type UnlistenFn,
} from "../ipc";
import { errorText } from "./errorText";
import { allFilesFilter } from "./fileTypes";
import { readScanExclusions } from "../settings/exclusions";
import { SelectionMap } from "./selection";
import { useScanProgress } from "./useScanProgress";

export const resultsPageSize = 50;

/**
 * The files of each group that come with its page: more than a tall window shows of a card's
 * top with the rows drawn beyond its edges, so that a page paints whole before any other
 * rows are fetched. A page of large groups holds a hundred thousand files or more.
 */
export const pageHeadRows = 64;

function fetchPage(page: number, filter: FileTypeFilter): Promise<PageGroup[]> {
  return getScanPageHead(page, resultsPageSize, filter, pageHeadRows);
}

export interface ActionProgressState {
  isOpen: boolean;
  /** "partial": some files could not be handled; "failed": the command itself failed. */
  status: "idle" | "processing" | "success" | "partial" | "failed";
  message: string;
  /** After a partial action: every file left where it was, in the order of the request. */
  failures?: readonly FileFailure[];
  /** While it runs, once the host has told: how many of how many files are done. */
  counts?: ActionProgress;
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

/** Every file but the first of each group (all its names) is checked when a page arrives. */
function preselection(groups: readonly PageGroup[]): SelectionMap {
  return SelectionMap.copiesOfGroups(groups);
}

interface ShowOptions {
  /** Asked once everything has arrived: whether it is still wanted. */
  isCurrent(): boolean;
  /** Runs in the same render as the results shown. */
  beforeShowing?(): void;
  /** A page that fails shows nothing at all, rather than the rest with a page error. */
  pageRequired?: boolean;
}

export function useScanSession({ isOpen, disks, initialPath }: ScanSessionProps) {
  const [targetPath, setTargetPath] = useState(() => initialPath || disks[0]?.id || "");
  const [scanMode, setScanMode] = useState<ScanMode>("fast");
  const [isScanning, setIsScanning] = useState(false);
  const [summary, setSummary] = useState<ScanSummary | null>(null);
  const [pageGroups, setPageGroups] = useState<PageGroup[]>([]);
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
  const [stopped, setStopped] = useState(false);
  const scanProgress = useScanProgress(isScanning);

  const currentPageRef = useRef(1);
  /** The latest page asked for with Next or Previous: an earlier one arriving later is dropped. */
  const pageRequest = useRef(0);
  const typeFilterRef = useRef<FileTypeFilter>(typeFilter);
  /** The scan whose results the page shows: a selection of every copy is made for them. */
  const shownGenerationRef = useRef(0);

  // A target chosen outside the view wins whenever the view is opened on it.
  const [adopted, setAdopted] = useState({ isOpen, initialPath });
  if (adopted.isOpen !== isOpen || adopted.initialPath !== initialPath) {
    setAdopted({ isOpen, initialPath });
    if (isOpen && initialPath) setTargetPath(initialPath);
  }

  const goToPageNumber = useCallback((page: number) => {
    // Any other move of the page outdates a Next or Previous still on its way.
    pageRequest.current += 1;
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

  /** Shows a page that has come, with its preselection, or the error of one that failed. */
  const showPage = useCallback((reply: PromiseSettledResult<PageGroup[]>) => {
    if (reply.status === "fulfilled") {
      shownGenerationRef.current = reply.value[0]?.generation ?? shownGenerationRef.current;
      setPageGroups(reply.value);
      setSelection(preselection(reply.value));
      setPageError("");
    } else {
      console.error("Failed to fetch page", reply.reason);
      setPageError(`Failed to fetch page: ${errorText(reply.reason)}`);
    }
  }, []);

  /** `isCurrent`, when given, is asked once the page arrives whether it is still wanted. */
  const loadPage = useCallback(async (page: number, isCurrent: () => boolean = () => true) => {
    try {
      const groups = await fetchPage(page, typeFilterRef.current);
      if (!isCurrent()) return;
      shownGenerationRef.current = groups[0]?.generation ?? shownGenerationRef.current;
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
      const copies = await countDuplicates(filter);
      setSelection(SelectionMap.everyCopy(filter, copies, shownGenerationRef.current));
    } catch (error) {
      console.error("Failed to fetch all duplicates:", error);
    }
  }, []);

  /**
   * The summary, a page and every copy selected, for a filter, asked for together and shown
   * in one render, so that the header, the list and the checks never disagree. Throws, having
   * shown nothing, when the summary fails (or the page, with `pageRequired`).
   */
  const showResults = useCallback(
    async (
      filter: FileTypeFilter,
      page: number,
      { isCurrent, beforeShowing = () => {}, pageRequired = false }: ShowOptions,
    ) => {
      const [summaryReply, pageReply, copiesReply] = await Promise.allSettled([
        getScanSummary(filter),
        fetchPage(page, filter),
        countDuplicates(filter),
      ]);
      if (summaryReply.status === "rejected") throw summaryReply.reason;
      if (pageRequired && pageReply.status === "rejected") throw pageReply.reason;
      const next = summaryReply.value;
      // The list shrank below the page asked for: its last page instead.
      const lastPage = Math.max(1, pageCountFor(next));
      let groups: PromiseSettledResult<PageGroup[]> = pageReply;
      if (page > lastPage) {
        page = lastPage;
        groups = await fetchPage(page, filter).then(
          (value) => ({ status: "fulfilled", value }) as const,
          (reason: unknown) => ({ status: "rejected", reason }) as const,
        );
      }
      if (pageRequired && groups.status === "rejected") throw groups.reason;
      if (!isCurrent()) return;
      beforeShowing();
      applySummary(next);
      goToPageNumber(page);
      showPage(groups);
      if (copiesReply.status === "fulfilled") {
        setSelection(SelectionMap.everyCopy(filter, copiesReply.value, shownGenerationRef.current));
      }
      else console.error("Failed to fetch all duplicates:", copiesReply.reason);
    },
    [applySummary, goToPageNumber, showPage],
  );

  useEffect(() => {
    // Progress comes faster than a large page is fetched and drawn: one reload runs at a time,
    // and the events that come meanwhile make one more after it, so the page stays responsive.
    // A reload still under way when the scan completes is dropped, as its page is stale.
    let reloading = false;
    let reloadAgain = false;
    let completions = 0;
    const reload = async () => {
      const completionsAtStart = completions;
      const filter = typeFilterRef.current;
      const page = currentPageRef.current;
      // Both asked at once and shown together: a header never counts groups over an empty list.
      const [summaryReply, pageReply] = await Promise.allSettled([
        getScanSummary(filter),
        fetchPage(page, filter),
      ]);
      if (completions !== completionsAtStart) return;
      if (summaryReply.status === "rejected") {
        console.error("Failed to fetch live summary:", summaryReply.reason);
        return;
      }
      applySummary(summaryReply.value);
      if (currentPageRef.current !== page || typeFilterRef.current !== filter) {
        await loadPage(currentPageRef.current, () => completions === completionsAtStart);
      } else {
        showPage(pageReply);
      }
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

    const onComplete = async (payload: ScanCompletePayload) => {
      completions += 1;
      const completion = completions;
      reloadAgain = false;
      // The button turns back to Start Scan with the final results, not over the old ones.
      try {
        await showResults(typeFilterRef.current, currentPageRef.current, {
          isCurrent: () => completion === completions,
          beforeShowing: () => setIsScanning(false),
        });
      } catch {
        // The scan is over either way; the view keeps what it has.
        if (completion === completions) setIsScanning(false);
      }
      // A scan that ended early says why above what it found.
      if (completion === completions && payload?.error) setPageError(payload.error);
    };

    let mounted = true;
    const stops: UnlistenFn[] = [];
    const keep = (pending: Promise<UnlistenFn>) =>
      pending.then(
        (stop) => (mounted ? stops.push(stop) : stop()),
        (error: unknown) => console.error("Failed to listen for scan events:", error),
      );
    // Reports of counts alone come every quarter second: only merged groups are worth a reload.
    void keep(
      onScanProgress((progress) => {
        if (progress?.groupsChanged !== false) void onProgress();
      }),
    );
    void keep(listen<ScanCompletePayload>("scan_complete", (event) => void onComplete(event.payload)));
    return () => {
      mounted = false;
      for (const stop of stops) stop();
    };
  }, [applySummary, loadPage, showPage, showResults]);

  const startScan = async (mode: ScanMode) => {
    if (targetPath === "") return;
    setScanMode(mode);
    setModeDialogOpen(false);
    setIsScanning(true);
    setStopped(false);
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
      setStopped(true);
    } catch (error) {
      console.error("Failed to cancel scan:", error);
    }
  };

  /** What the scan found is on show: not after a stop that came before any group. */
  const hasResults = summary !== null && !(stopped && summary.totalGroups === 0);

  const changeFilter = async (next: FileTypeFilter) => {
    typeFilterRef.current = next;
    setTypeFilter(next);
    // During a scan the next event picks the new filter up through the reference.
    if (isScanning || !hasResults) return;
    // From here the results follow the filter, which may match none of them.
    setStopped(false);
    try {
      // A later change wins over one still on its way.
      await showResults(next, 1, { isCurrent: () => typeFilterRef.current === next, pageRequired: true });
    } catch (error) {
      console.error("Failed to refetch summary with filter:", error);
    }
  };

  // The old page stays until the new one has come; then its number, groups and checks are
  // shown in one render, so no frame puts one page's groups under another's number.
  const goToPage = (page: number) => {
    if (page < 1 || page > pageCount) return;
    const request = ++pageRequest.current;
    const filter = typeFilterRef.current;
    fetchPage(page, filter).then(
      (groups) => {
        if (request !== pageRequest.current || typeFilterRef.current !== filter) return;
        goToPageNumber(page);
        showPage({ status: "fulfilled", value: groups });
      },
      (reason: unknown) => {
        if (request === pageRequest.current) showPage({ status: "rejected", reason });
      },
    );
  };

  return {
    targetPath,
    setTargetPath,
    scanMode,
    setScanMode,
    isScanning,
    scanProgress,
    summary,
    hasResults,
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
