import { useCallback } from "react";
import { revealItemInDir, type PageGroup } from "../ipc";
import { ResultsHeader } from "./ResultsHeader";
import { ResultsList } from "./ResultsList";
import { ResultsPager } from "./ResultsPager";
import { firstFileRows } from "./sameFile";
import { SelectionMap } from "./selection";
import { resultsPageSize, type ScanSession } from "./useScanSession";

interface ResultsAreaProps {
  session: ScanSession;
  onRemove(): void;
}

export function ResultsArea({ session, onRemove }: ResultsAreaProps) {
  const { summary, setSelection, setPropertiesPath } = session;

  const toggle = useCallback(
    (path: string, checked: boolean, isCopy: boolean) =>
      setSelection((selection) => selection.with([[path, checked, isCopy]])),
    [setSelection],
  );
  // The first file is all its names.
  const keepOnlyFirst = useCallback(
    (group: PageGroup) => {
      const copiesFrom = firstFileRows(group.sameFileAsAbove);
      setSelection((selection) =>
        selection.with(group.files.map((path, index) => [path, index >= copiesFrom, index >= copiesFrom] as const)),
      );
    },
    [setSelection],
  );
  const clear = useCallback(
    (group: PageGroup) => {
      const copiesFrom = firstFileRows(group.sameFileAsAbove);
      setSelection((selection) => selection.with(group.files.map((path, index) => [path, false, index >= copiesFrom] as const)));
    },
    [setSelection],
  );
  const reveal = useCallback((path: string) => {
    revealItemInDir(path).catch((error: unknown) => console.error(error));
  }, []);

  if (!summary) return null;
  const firstNumber = (session.currentPage - 1) * resultsPageSize + 1;

  return (
    <div className="flex min-h-0 flex-1 flex-col">
      {session.pageError !== "" && <p className="py-1 text-center text-xs text-red-600">{session.pageError}</p>}
      <ResultsHeader
        summary={summary}
        isScanning={session.isScanning}
        selectedCount={session.selectedCount}
        isProcessing={session.isProcessing}
        chosenAction={session.chosenAction}
        actionMenuOpen={session.actionMenuOpen}
        onActionMenuOpenChange={session.setActionMenuOpen}
        onChooseAction={session.setChosenAction}
        onSelectAll={() => void session.selectAllDuplicates(session.typeFilterRef.current)}
        onDeselectAll={() => setSelection(SelectionMap.empty)}
        onRemove={onRemove}
      />
      {summary.totalGroups === 0 ? (
        <div className="flex min-h-0 flex-1 items-center justify-center">
          <p className="text-xs text-gray-400">No duplicates found!</p>
        </div>
      ) : (
        <ResultsList
          groups={session.pageGroups}
          firstNumber={firstNumber}
          viewKey={`${session.currentPage} ${session.typeFilter.join(" ")}`}
          selection={session.selection}
          onToggle={toggle}
          onKeepOnlyFirst={keepOnlyFirst}
          onClear={clear}
          onReveal={reveal}
          onShowProperties={setPropertiesPath}
        />
      )}
      {session.pageCount > 1 && (
        <ResultsPager currentPage={session.currentPage} pageCount={session.pageCount} onGoToPage={session.goToPage} />
      )}
    </div>
  );
}
