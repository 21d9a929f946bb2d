import { useCallback } from "react";
import { revealItemInDir } from "../ipc";
import { resultsPageSize } from "./pageRequests";
import { ResultsHeader } from "./ResultsHeader";
import { ResultsList } from "./ResultsList";
import { ResultsPager } from "./ResultsPager";
import type { DuplicateActions } from "./useDuplicateActions";
import type { ScanSession } from "./useScanSession";

interface ResultsAreaProps {
  session: ScanSession;
  actions: DuplicateActions;
}

export function ResultsArea({ session, actions }: ResultsAreaProps) {
  const { pages, selection, dialogs, filter } = session;
  const reveal = useCallback((path: string) => {
    revealItemInDir(path).catch((error: unknown) => console.error(error));
  }, []);

  const { summary } = pages;
  if (!summary) return null;
  const firstNumber = (pages.currentPage - 1) * resultsPageSize + 1;

  return (
    <div className="flex min-h-0 flex-1 flex-col">
      {pages.pageError !== "" && <p className="py-1 text-center text-xs text-red-600">{pages.pageError}</p>}
      <ResultsHeader
        summary={summary}
        isScanning={session.scan.isScanning}
        selectedCount={selection.count}
        isProcessing={dialogs.isProcessing}
        chosenAction={actions.chosenAction}
        actionMenuOpen={dialogs.actionMenuOpen}
        onActionMenuOpenChange={dialogs.setActionMenuOpen}
        onChooseAction={actions.setChosenAction}
        onSelectAll={() => void selection.selectAllDuplicates(filter.ref.current)}
        onDeselectAll={selection.clear}
        onRemove={actions.removeSelected}
      />
      {summary.totalGroups === 0 ? (
        <div className="flex min-h-0 flex-1 items-center justify-center">
          <p className="text-xs text-gray-400">No duplicates found!</p>
        </div>
      ) : (
        <ResultsList
          groups={pages.pageGroups}
          firstNumber={firstNumber}
          viewKey={`${pages.currentPage} ${filter.typeFilter.join(" ")}`}
          selection={selection.checked}
          onToggle={selection.toggle}
          onKeepOnlyFirst={selection.keepOnlyFirst}
          onClear={selection.clearGroup}
          onReveal={reveal}
          onShowProperties={dialogs.setPropertiesPath}
        />
      )}
      {pages.pageCount > 1 && (
        <ResultsPager currentPage={pages.currentPage} pageCount={pages.pageCount} onGoToPage={pages.goToPage} />
      )}
    </div>
  );
}
