import { useCallback, useRef } from "react";
import { revealItemInDir, type DuplicateGroup } from "../ipc";
import { GroupCard } from "./GroupCard";
import { ResultsHeader } from "./ResultsHeader";
import { ResultsPager } from "./ResultsPager";
import { ResultsScrollContext } from "./resultsScroll";
import { SelectionMap } from "./selection";
import { resultsPageSize, type ScanSession } from "./useScanSession";

interface ResultsAreaProps {
  session: ScanSession;
  onRemove(): void;
}

export function ResultsArea({ session, onRemove }: ResultsAreaProps) {
  const { summary, setSelection, setPropertiesPath } = session;
  const listRef = useRef<HTMLDivElement>(null);

  const toggle = useCallback(
    (path: string, checked: boolean) => setSelection((selection) => selection.with([[path, checked]])),
    [setSelection],
  );
  const keepOnlyFirst = useCallback(
    (group: DuplicateGroup) =>
      setSelection((selection) => selection.with(group.files.map((path, index) => [path, index > 0] as const))),
    [setSelection],
  );
  const clear = useCallback(
    (group: DuplicateGroup) =>
      setSelection((selection) => selection.with(group.files.map((path) => [path, false] as const))),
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
      <div ref={listRef} className="min-h-0 flex-1 overflow-y-auto p-1">
        {summary.totalGroups === 0 ? (
          <div className="flex h-full items-center justify-center">
            <p className="text-xs text-gray-400">No duplicates found!</p>
          </div>
        ) : (
          <ResultsScrollContext value={listRef}>
            <div className="space-y-2">
              {session.pageGroups.map((group, index) => (
                <GroupCard
                  // Keyed by place so that a page change reuses the cards already drawn.
                  key={index}
                  group={group}
                  number={firstNumber + index}
                  selection={session.selection}
                  onToggle={toggle}
                  onKeepOnlyFirst={keepOnlyFirst}
                  onClear={clear}
                  onReveal={reveal}
                  onShowProperties={setPropertiesPath}
                />
              ))}
            </div>
          </ResultsScrollContext>
        )}
      </div>
      {session.pageCount > 1 && (
        <ResultsPager currentPage={session.currentPage} pageCount={session.pageCount} onGoToPage={session.goToPage} />
      )}
    </div>
  );
}
