interface RingSpinnerProps {
  /** 24 for busy covers, 32 for the dialogs' working screens. */
  size: 24 | 32;
  /** Border colour class of the ring. */
  colorClass?: string;
}

/** A turning ring whose top quarter is open. */
export function RingSpinner({ size, colorClass = "border-mac-blue" }: RingSpinnerProps) {
  const box = size === 24 ? "h-6 w-6" : "h-8 w-8";
  return (
    <div
      role="status"
      aria-label="Working"
      className={`${box} animate-spin rounded-full border-2 ${colorClass} border-t-transparent`}
    />
  );
}
