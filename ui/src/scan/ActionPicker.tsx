import type { DuplicateAction } from "../ipc";
import { actionChoice, actionChoices } from "./actions";
import { DropdownMenu } from "./DropdownMenu";
import { OutlineIcon } from "./OutlineIcon";

interface ActionPickerProps {
  chosenAction: DuplicateAction;
  menuOpen: boolean;
  onMenuOpenChange(open: boolean): void;
  onChoose(action: DuplicateAction): void;
}

const chevronPath = "M19 9l-7 7-7-7";

export function ActionPicker({ chosenAction, menuOpen, onMenuOpenChange, onChoose }: ActionPickerProps) {
  return (
    <DropdownMenu
      menuOpen={menuOpen}
      onMenuOpenChange={onMenuOpenChange}
      triggerClassName="flex w-36 max-w-full items-center justify-between gap-1 rounded border border-mac-gray-border bg-white px-2.5 py-1 text-xs font-medium text-gray-700 transition-colors hover:bg-gray-50"
      trigger={
        <>
          <span className="min-w-0 truncate">{actionChoice(chosenAction).label}</span>
          <OutlineIcon
            path={chevronPath}
            className={`shrink-0 text-gray-500 transition-transform ${menuOpen ? "rotate-180" : ""}`}
          />
        </>
      }
      menuLabel="Actions"
      menuClassName="absolute top-full right-0 z-50 mt-1 w-44 rounded-md border border-gray-200 bg-white p-1 shadow-lg"
    >
      {actionChoices.map((choice) => (
        <button
          key={choice.value}
          type="button"
          role="menuitemradio"
          aria-checked={choice.value === chosenAction}
          onClick={() => {
            onChoose(choice.value);
            onMenuOpenChange(false);
          }}
          className={`flex w-full items-center gap-2 rounded px-2 py-1.5 text-left text-xs transition-colors hover:bg-blue-500 hover:text-white ${
            choice.value === chosenAction ? "bg-blue-500 font-medium text-white" : "text-gray-700"
          }`}
        >
          {choice.icon}
          <span>{choice.menuEntry}</span>
        </button>
      ))}
    </DropdownMenu>
  );
}
