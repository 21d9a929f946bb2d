import type { ReactNode } from "react";
import { MenuDismissLayer } from "./MenuDismissLayer";

interface DropdownMenuProps {
  menuOpen: boolean;
  onMenuOpenChange(open: boolean): void;
  /** What the button that opens the menu shows. */
  trigger: ReactNode;
  triggerClassName: string;
  triggerTitle?: string;
  /** The accessible name of the menu. */
  menuLabel: string;
  menuClassName: string;
  /** The menu's entries; each closes the menu itself once chosen. */
  children: ReactNode;
}

/** A button that opens a menu under it; a click anywhere else closes the menu. */
export function DropdownMenu({
  menuOpen,
  onMenuOpenChange,
  trigger,
  triggerClassName,
  triggerTitle,
  menuLabel,
  menuClassName,
  children,
}: DropdownMenuProps) {
  return (
    <div className="relative min-w-0">
      <button
        type="button"
        aria-haspopup="menu"
        aria-expanded={menuOpen}
        title={triggerTitle}
        onClick={() => onMenuOpenChange(!menuOpen)}
        className={triggerClassName}
      >
        {trigger}
      </button>
      {menuOpen && (
        <>
          <MenuDismissLayer onDismiss={() => onMenuOpenChange(false)} />
          <div role="menu" aria-label={menuLabel} className={menuClassName}>
            {children}
          </div>
        </>
      )}
    </div>
  );
}
