/**
 * The ring spinner at the two sizes only this view uses: the header's small
 * one and the progress overlay's large one. The others come from components/.
 */
export function ScanSpinner({ className }: { className: string }) {
  return (
    <div role="status" aria-label="Working" className={`animate-spin rounded-full border-t-transparent ${className}`} />
  );
}
