// The results on show: the scan's summary under the filter, the number of the page and its
// groups, and the error of a page that failed. Paging keeps the old page until the new one has
// come, then shows its number, groups and checks in one render.
import { useCallback, useRef, useState } from "react";
import type { PageGroup, ScanSummary } from "../ipc";
import { errorText } from "./errorText";
import { pageCountFor, requestPage, type PageReply } from "./pageRequests";
import type { FilterRef } from "./useTypeFilter";

interface ShowPageOptions {
  /** The number a page that came is shown under; without it, the page keeps its number. */
  page?: number;
  /** Asked of a page that came whether it is still wanted; an error is shown either way. */
  isCurrent?(): boolean;
}

/** `preselect` checks what a page that came should have checked, in the same render. */
export function useResultsPages(filterRef: FilterRef, preselect: (groups: readonly PageGroup[]) => void) {
  const [summary, setSummary] = useState<ScanSummary | null>(null);
  const [pageGroups, setPageGroups] = useState<PageGroup[]>([]);
  const [currentPage, setCurrentPage] = useState(1);
  const [pageError, setPageError] = useState("");
  const currentPageRef = useRef(1);
  /** The latest page asked for with Next or Previous: an earlier one arriving later is dropped. */
  const pageRequest = useRef(0);

  const moveToPage = useCallback((page: number) => {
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
      if (currentPageRef.current > count) moveToPage(Math.max(1, count));
    },
    [moveToPage],
  );

  /** Shows a page that has come, with its preselection, or the error of one that failed. */
  const showPage = useCallback(
    (reply: PageReply, { page, isCurrent = () => true }: ShowPageOptions = {}) => {
      if (reply.status === "rejected") {
        console.error("Failed to fetch page", reply.reason);
        setPageError(`Failed to fetch page: ${errorText(reply.reason)}`);
        return;
      }
      if (!isCurrent()) return;
      if (page !== undefined) moveToPage(page);
      setPageGroups(reply.value);
      preselect(reply.value);
      setPageError("");
    },
    [moveToPage, preselect],
  );

  /** Nothing on show, on page 1: a new scan is starting. */
  const clear = useCallback(() => {
    setSummary(null);
    setPageGroups([]);
    setPageError("");
    moveToPage(1);
  }, [moveToPage]);

  const pageCount = summary === null ? 0 : pageCountFor(summary);

  const goToPage = (page: number) => {
    if (page < 1 || page > pageCount) return;
    const request = ++pageRequest.current;
    const filter = filterRef.current;
    void requestPage(page, filter).then((reply) => {
      if (request !== pageRequest.current) return;
      showPage(reply, { page, isCurrent: () => filterRef.current === filter });
    });
  };

  return {
    summary,
    pageCount,
    currentPage,
    currentPageRef: currentPageRef as { readonly current: number },
    pageGroups,
    pageError,
    setPageError,
    moveToPage,
    applySummary,
    showPage,
    goToPage,
    clear,
  };
}

export type ResultsPages = ReturnType<typeof useResultsPages>;
