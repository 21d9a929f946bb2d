/** A ring with a transparent top quarter, turning once a second. */
export function RingSpinner({ className }: { className: string }) {
  return <div role="status" aria-label="Busy" className={`animate-spin rounded-full border-t-transparent ${className}`} />;
}
