// Which files are checked, and the scan whose results the page shows: a page that comes
// checks every copy of its groups, and "every copy" of a filter is counted in that scan.
import { useCallback, useRef, useState } from "react";
import { countDuplicates, type FileTypeFilter, type PageGroup } from "../ipc";
import { firstFileRows } from "./sameFile";
import { SelectionMap } from "./selection";

export function useSelection() {
  const [selection, setSelection] = useState(SelectionMap.empty);
  /** The scan whose results the page shows: a selection of every copy is made for them. */
  const shownGeneration = useRef(0);

  /** Every file but the first of each group (all its names) is checked when a page arrives. */
  const preselect = useCallback((groups: readonly PageGroup[]) => {
    shownGeneration.current = groups[0]?.generation ?? shownGeneration.current;
    setSelection(SelectionMap.copiesOfGroups(groups));
  }, []);

  const selectEveryCopy = useCallback((filter: FileTypeFilter, copies: number) => {
    setSelection(SelectionMap.everyCopy(filter, copies, shownGeneration.current));
  }, []);

  const selectAllDuplicates = useCallback(
    async (filter: FileTypeFilter) => {
      try {
        selectEveryCopy(filter, await countDuplicates(filter));
      } catch (error) {
        console.error("Failed to fetch all duplicates:", error);
      }
    },
    [selectEveryCopy],
  );

  const toggle = useCallback(
    (path: string, checked: boolean, isCopy: boolean) =>
      setSelection((shown) => shown.with([[path, checked, isCopy]])),
    [],
  );

  // The first file is all its names.
  const keepOnlyFirst = useCallback((group: PageGroup) => {
    const copiesFrom = firstFileRows(group.sameFileAsAbove);
    setSelection((shown) =>
      shown.with(group.files.map((path, index) => [path, index >= copiesFrom, index >= copiesFrom] as const)),
    );
  }, []);

  const clearGroup = useCallback((group: PageGroup) => {
    const copiesFrom = firstFileRows(group.sameFileAsAbove);
    setSelection((shown) => shown.with(group.files.map((path, index) => [path, false, index >= copiesFrom] as const)));
  }, []);

  /** Exactly these paths checked: after an action, the files it left where they were. */
  const keepOnly = useCallback((paths: readonly string[]) => setSelection(SelectionMap.of(paths)), []);

  const clear = useCallback(() => setSelection(SelectionMap.empty), []);

  return {
    checked: selection,
    count: selection.count,
    preselect,
    selectEveryCopy,
    selectAllDuplicates,
    toggle,
    keepOnlyFirst,
    clearGroup,
    keepOnly,
    clear,
  };
}

export type Selection = ReturnType<typeof useSelection>;
