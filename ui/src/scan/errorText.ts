/** The text of a failure: the host rejects with plain text, the page's own code throws errors. */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}
