// What the Remove button can do with the selected files, in menu order.
import { Trash2 } from "lucide-react";
import type { ReactNode } from "react";
import type { ActionSummary, DuplicateAction, FileFailure } from "../ipc";
import { OutlineIcon } from "./OutlineIcon";

export interface ActionChoice {
  value: DuplicateAction;
  label: string;
  /** Starts with a space that parts the text from the icon. */
  menuEntry: string;
  icon: ReactNode;
  progressText: string;
  /** What could not be done to a file: "could not be {failedText}". */
  failedText: string;
}

const folderPath = "M3 7v10a2 2 0 002 2h14a2 2 0 002-2V9a2 2 0 00-2-2h-6l-2-2H5a2 2 0 00-2 2z";
const warningPath =
  "M12 9v2m0 4h.01m-6.938 4h13.856c1.54 0 2.502-1.667 1.732-3L13.732 4c-.77-1.333-2.694-1.333-3.464 0L3.34 16c-.77 1.333.192 3 1.732 3z";

export const actionChoices: readonly ActionChoice[] = [
  {
    value: "trash",
    label: "Move to Bin",
    menuEntry: " Move to Bin",
    icon: <Trash2 size={12} aria-hidden="true" />,
    progressText: "Moving to Bin...",
    failedText: "moved to the Bin",
  },
  {
    value: "move",
    label: "Move to Folder",
    menuEntry: " Move to Folder",
    icon: <OutlineIcon path={folderPath} />,
    progressText: "Moving to Folder...",
    failedText: "moved to the folder",
  },
  {
    value: "delete",
    label: "Permanent Delete",
    menuEntry: " Permanent Delete",
    icon: <OutlineIcon path={warningPath} />,
    progressText: "Permanently Deleting...",
    failedText: "deleted",
  },
];

export function actionChoice(value: DuplicateAction): ActionChoice {
  return actionChoices.find((choice) => choice.value === value) ?? actionChoices[0];
}

/** The report of an action that left some of the selected files where they were. */
export function unhandledText(action: DuplicateAction, count: number): string {
  const what = actionChoice(action).failedText;
  return count === 1
    ? `1 file could not be ${what}. It is still listed.`
    : `${count} files could not be ${what}. They are still listed.`;
}

/**
 * The selected files an action left where they were, each with its reason. A host that
 * names the paths but gives no reasons leaves the reasons empty.
 */
export function unhandledFiles(summary: ActionSummary): FileFailure[] {
  const reasons = summary.failures ?? [];
  return (summary.failedPaths ?? []).map((path, index) => ({
    path,
    reason: reasons[index]?.path === path ? reasons[index].reason : "",
  }));
}
