interface ResultsPagerProps {
  currentPage: number;
  pageCount: number;
  onGoToPage(page: number): void;
}

// The buttons change colour without a fade: the new page is drawn in one frame, and a fading
// button would keep the pager changing for a while after it.
export function ResultsPager({ currentPage, pageCount, onGoToPage }: ResultsPagerProps) {
  return (
    <nav
      aria-label="Result pages"
      className="flex items-center justify-between gap-2 border-t border-mac-gray-border bg-[#fafafa] px-4 py-2 whitespace-nowrap max-sm:px-2"
    >
      <button
        type="button"
        onClick={() => onGoToPage(currentPage - 1)}
        disabled={currentPage === 1}
        className="rounded border border-gray-300 bg-white px-3 py-1 text-xs font-medium text-gray-700 hover:bg-gray-50 disabled:opacity-50"
      >
        Previous
      </button>
      <span className="text-xs text-gray-500">
        Page {currentPage} of {pageCount}
      </span>
      <button
        type="button"
        onClick={() => onGoToPage(currentPage + 1)}
        disabled={currentPage === pageCount}
        className="rounded bg-mac-blue px-3 py-1 text-xs font-medium text-white hover:bg-mac-blue/90 disabled:opacity-50"
      >
        Next
      </button>
    </nav>
  );
}
