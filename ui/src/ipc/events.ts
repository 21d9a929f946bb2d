// The host's events that carry a payload, each with its payload's type.
import { listen, type UnlistenFn } from "./channel";
import type { ActionProgress, ScanProgress } from "./types";

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** scan_progress, with its counts; null when the host sent none. */
export function onScanProgress(handler: (progress: ScanProgress | null) => void): Promise<UnlistenFn> {
  return listen("scan_progress", ({ payload }) =>
    handler(isRecord(payload) && typeof payload.filesFound === "number" ? (payload as unknown as ScanProgress) : null),
  );
}

/** action_progress, sent while handle_duplicates runs. */
export function onActionProgress(handler: (progress: ActionProgress) => void): Promise<UnlistenFn> {
  return listen("action_progress", ({ payload }) => {
    if (isRecord(payload) && typeof payload.done === "number" && typeof payload.total === "number") {
      handler({ done: payload.done, total: payload.total });
    }
  });
}
