// What the host tells of a running scan: merged groups reload the summary and the page, and
// its completion shows the final results and ends the scan. The view lives as long as the
// page, so the handlers are registered once and read the page number and the filter through
// references that every change keeps current.
import { useEffect } from "react";
import { getScanSummary, listen, onScanProgress, type ScanCompletePayload, type UnlistenFn } from "../ipc";
import { requestPage, settle } from "./pageRequests";
import type { ResultsPages } from "./useResultsPages";
import type { ShowResults } from "./useShowResults";
import type { FilterRef } from "./useTypeFilter";

interface ScanEventsProps {
  filterRef: FilterRef;
  pages: ResultsPages;
  showResults: ShowResults;
  /** Turns the button back to Start Scan. */
  endScan(): void;
}

export function useScanEvents({ filterRef, pages, showResults, endScan }: ScanEventsProps) {
  const { currentPageRef, applySummary, showPage, setPageError } = pages;

  useEffect(() => {
    // Progress comes faster than a large page is fetched and drawn: one reload runs at a time,
    // and the events that come meanwhile make one more after it, so the page stays responsive.
    // A reload still under way when the scan completes is dropped, as its page is stale.
    let reloading = false;
    let reloadAgain = false;
    let completions = 0;
    const reload = async () => {
      const completionsAtStart = completions;
      const filter = filterRef.current;
      const page = currentPageRef.current;
      // Both asked at once and shown together: a header never counts groups over an empty list.
      const [summaryReply, pageReply] = await Promise.all([settle(getScanSummary(filter)), requestPage(page, filter)]);
      if (completions !== completionsAtStart) return;
      if (summaryReply.status === "rejected") {
        console.error("Failed to fetch live summary:", summaryReply.reason);
        return;
      }
      applySummary(summaryReply.value);
      if (currentPageRef.current !== page || filterRef.current !== filter) {
        const moved = await requestPage(currentPageRef.current, filterRef.current);
        showPage(moved, { isCurrent: () => completions === completionsAtStart });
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
        await showResults(filterRef.current, currentPageRef.current, {
          isCurrent: () => completion === completions,
          beforeShowing: endScan,
        });
      } catch {
        // The scan is over either way; the view keeps what it has.
        if (completion === completions) endScan();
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
  }, [filterRef, currentPageRef, applySummary, showPage, setPageError, showResults, endScan]);
}
