// Showing the results for a filter afresh: the summary, a page and every copy selected, asked
// for together and shown in one render, so that the header, the list and the checks never
// disagree.
import { useCallback } from "react";
import { countDuplicates, getScanSummary, type FileTypeFilter } from "../ipc";
import { pageCountFor, requestPage, settle } from "./pageRequests";
import type { ResultsPages } from "./useResultsPages";
import type { Selection } from "./useSelection";

export interface ShowOptions {
  /** Asked once everything has arrived: whether it is still wanted. */
  isCurrent(): boolean;
  /** Runs in the same render as the results shown. */
  beforeShowing?(): void;
  /** A page that fails shows nothing at all, rather than the rest with a page error. */
  pageRequired?: boolean;
}

/**
 * `showResults(filter, page, options)` throws, having shown nothing, when the summary fails
 * (or the page, with `pageRequired`).
 */
export function useShowResults(pages: ResultsPages, selection: Selection) {
  const { applySummary, moveToPage, showPage } = pages;
  const { selectEveryCopy } = selection;

  return useCallback(
    async (
      filter: FileTypeFilter,
      page: number,
      { isCurrent, beforeShowing = () => {}, pageRequired = false }: ShowOptions,
    ) => {
      const [summaryReply, pageReply, copiesReply] = await Promise.all([
        settle(getScanSummary(filter)),
        requestPage(page, filter),
        settle(countDuplicates(filter)),
      ]);
      if (summaryReply.status === "rejected") throw summaryReply.reason;
      if (pageRequired && pageReply.status === "rejected") throw pageReply.reason;
      const next = summaryReply.value;
      // The list shrank below the page asked for: its last page instead.
      const lastPage = Math.max(1, pageCountFor(next));
      let groups = pageReply;
      if (page > lastPage) {
        page = lastPage;
        groups = await requestPage(page, filter);
      }
      if (pageRequired && groups.status === "rejected") throw groups.reason;
      if (!isCurrent()) return;
      beforeShowing();
      applySummary(next);
      moveToPage(page);
      showPage(groups);
      if (copiesReply.status === "fulfilled") selectEveryCopy(filter, copiesReply.value);
      else console.error("Failed to fetch all duplicates:", copiesReply.reason);
    },
    [applySummary, moveToPage, showPage, selectEveryCopy],
  );
}

export type ShowResults = ReturnType<typeof useShowResults>;
