// The duplicate scan view's state, put together from its parts: the type filter, the checked
// files, the results on show, the menus and dialogs, and the scan. An action hands its
// outcome back through `applyOutcome`.
import type { ActionSummary, DiskInfo } from "../ipc";
import { requestPage } from "./pageRequests";
import { useResultsPages } from "./useResultsPages";
import { useScanDialogs } from "./useScanDialogs";
import { useScanRun } from "./useScanRun";
import { useSelection } from "./useSelection";
import { useShowResults } from "./useShowResults";
import { useTypeFilter } from "./useTypeFilter";

export interface ScanSessionProps {
  isOpen: boolean;
  disks: readonly DiskInfo[];
  initialPath?: string | null;
}

export function useScanSession({ isOpen, disks, initialPath }: ScanSessionProps) {
  const filter = useTypeFilter();
  const selection = useSelection();
  const pages = useResultsPages(filter.ref, selection.preselect);
  const showResults = useShowResults(pages, selection);
  const dialogs = useScanDialogs();
  const scan = useScanRun({
    isOpen,
    disks,
    initialPath,
    filter,
    pages,
    showResults,
    onStart: () => {
      dialogs.setModeDialogOpen(false);
      pages.clear();
      selection.clear();
    },
  });

  /**
   * Shows what an action left: its summary, the page reloaded, and only `leftInPlace` checked,
   * so that the files it could not handle can be found and tried again.
   */
  const applyOutcome = async (summary: ActionSummary, leftInPlace: readonly string[]) => {
    pages.applySummary(summary);
    pages.showPage(await requestPage(pages.currentPageRef.current, filter.ref.current));
    selection.keepOnly(leftInPlace);
  };

  return { filter, selection, pages, dialogs, scan, applyOutcome };
}

export type ScanSession = ReturnType<typeof useScanSession>;
