// The file types the results are narrowed to. The scan's event handlers and the requests still
// on their way read it through a reference that every change keeps current.
import { useCallback, useRef, useState } from "react";
import type { FileTypeFilter } from "../ipc";
import { allFilesFilter } from "./fileTypes";

export type FilterRef = { readonly current: FileTypeFilter };

export function useTypeFilter() {
  const [typeFilter, setTypeFilter] = useState<FileTypeFilter>(allFilesFilter);
  const ref = useRef<FileTypeFilter>(typeFilter);

  const change = useCallback((next: FileTypeFilter) => {
    ref.current = next;
    setTypeFilter(next);
  }, []);

  return { typeFilter, ref: ref as FilterRef, change };
}

export type TypeFilter = ReturnType<typeof useTypeFilter>;
