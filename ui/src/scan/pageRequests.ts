// How the view asks the host for its pages: their size, the rows each group brings along, and
// replies settled into a value or an error, so that several asked together are shown together.
import { getScanPageHead, type FileTypeFilter, type PageGroup, type ScanSummary } from "../ipc";

export const resultsPageSize = 50;

/**
 * The files of each group that come with its page: more than a tall window shows of a card's
 * top with the rows drawn beyond its edges, so that a page paints whole before any other
 * rows are fetched. A page of large groups holds a hundred thousand files or more.
 */
export const pageHeadRows = 64;

export type PageReply = PromiseSettledResult<PageGroup[]>;

export function pageCountFor(summary: ScanSummary): number {
  return Math.ceil(summary.totalGroups / resultsPageSize);
}

export function settle<T>(pending: Promise<T>): Promise<PromiseSettledResult<T>> {
  return pending.then(
    (value) => ({ status: "fulfilled", value }) as const,
    (reason: unknown) => ({ status: "rejected", reason }) as const,
  );
}

export function requestPage(page: number, filter: FileTypeFilter): Promise<PageReply> {
  return settle(getScanPageHead(page, resultsPageSize, filter, pageHeadRows));
}
