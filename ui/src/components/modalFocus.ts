// Keeps the keyboard inside the top open dialog: what lies behind it is made
// inert, focus moves in when the dialog opens and back when it closes, and Tab
// and Shift+Tab cycle through the dialog's own controls. Dialogs can stack
// (Confirm Exit over a scan view dialog, say), so the inert marks are counted
// per element and only the top dialog handles Tab.
//
// A dialog may mark the control that its current screen leads with
// (data-autofocus): it takes the focus when the dialog opens, and when a
// screen change has taken away the control that held the focus.
//
// Escape closes the top layer, dialog or menu, as its close or Cancel button
// would; a layer with nothing to close it (an action's progress) keeps it.
import { useLayoutEffect, useRef, type RefObject } from "react";

/** "window": all of the page outside the dialog; "parent": the rest of the element the dialog lies in. */
export type ModalScope = "window" | "parent";

const openDialogs: HTMLElement[] = [];
const inertMarks = new WeakMap<Element, number>();

function markInert(element: Element) {
  const marks = inertMarks.get(element);
  if (marks === undefined) {
    // Already inert by some other hand: leave it to that hand.
    if (element.hasAttribute("inert")) return;
    element.setAttribute("inert", "");
  }
  inertMarks.set(element, (marks ?? 0) + 1);
}

function unmarkInert(element: Element) {
  const marks = inertMarks.get(element);
  if (marks === undefined) return;
  if (marks > 1) {
    inertMarks.set(element, marks - 1);
    return;
  }
  inertMarks.delete(element);
  element.removeAttribute("inert");
}

/** The elements beside the dialog and beside each of its ancestors, up to the scope's edge. */
function behind(dialog: HTMLElement, scope: ModalScope): Element[] {
  const found: Element[] = [];
  let node: HTMLElement = dialog;
  while (node.parentElement) {
    for (const sibling of node.parentElement.children) if (sibling !== node) found.push(sibling);
    if (scope === "parent" || node.parentElement === document.body) break;
    node = node.parentElement;
  }
  return found;
}

const focusableSelector = "a[href], button, input, select, textarea, [tabindex]";

/** The controls Tab reaches inside the dialog, in document order. */
export function tabStops(dialog: HTMLElement): HTMLElement[] {
  return [...dialog.querySelectorAll<HTMLElement>(focusableSelector)].filter(
    (element) =>
      element.tabIndex >= 0 &&
      !(element as HTMLButtonElement).disabled &&
      (element as HTMLInputElement).type !== "hidden" &&
      element.closest("[inert], [hidden]") === null,
  );
}

/** Where focus goes when the dialog opens, or comes back to the top once the dialog over it closes. */
function leadingStop(dialog: HTMLElement): HTMLElement | undefined {
  const stops = tabStops(dialog);
  return stops.find((stop) => stop.hasAttribute("data-autofocus")) ?? stops[0];
}

// WebKitGTK reports Shift+Tab (GTK's ISO_Left_Tab) with the key "Unidentified";
// its code is still "Tab".
function isTab(event: KeyboardEvent) {
  return event.key === "Tab" || (event.key === "Unidentified" && event.code === "Tab");
}

function cycleTab(event: KeyboardEvent) {
  const dialog = openDialogs.at(-1);
  if (!isTab(event) || !dialog) return;
  event.preventDefault();
  const stops = tabStops(dialog);
  if (stops.length === 0) {
    dialog.focus();
    return;
  }
  const at = stops.indexOf(document.activeElement as HTMLElement);
  let next;
  if (at === -1) next = event.shiftKey ? stops.length - 1 : 0;
  else next = (at + (event.shiftKey ? stops.length - 1 : 1)) % stops.length;
  stops[next].focus();
}

function focusIsOnNothing() {
  const active = document.activeElement;
  return active === null || active === document.body || active === document.documentElement;
}

/**
 * After the dialog's content changed: focus that fell to the page with a
 * removed control goes back into the dialog, to the control the new screen
 * leads with or else to the dialog itself (not to its first stop, which may
 * be the close button, where a second Enter would close the dialog). Focus
 * resting on the dialog itself moves to a leading control once one appears.
 */
function keepFocusIn(dialog: HTMLElement) {
  if (openDialogs.at(-1) !== dialog) return;
  const onNothing = focusIsOnNothing();
  if (!onNothing && document.activeElement !== dialog) return;
  const marked = tabStops(dialog).find((stop) => stop.hasAttribute("data-autofocus"));
  if (marked) marked.focus();
  else if (onNothing) dialog.focus();
}

/** Holds the keyboard in `dialog` while the calling component is mounted. */
export function useModalFocus(dialog: RefObject<HTMLElement | null>, scope: ModalScope) {
  useLayoutEffect(() => {
    const element = dialog.current;
    if (!element) return;
    const before = document.activeElement;
    const inert = behind(element, scope);
    inert.forEach(markInert);
    if (openDialogs.length === 0) document.addEventListener("keydown", cycleTab, true);
    openDialogs.push(element);
    if (!element.contains(document.activeElement)) (leadingStop(element) ?? element).focus();
    const changes = new MutationObserver(() => keepFocusIn(element));
    changes.observe(element, { childList: true, subtree: true });

    return () => {
      changes.disconnect();
      openDialogs.splice(openDialogs.lastIndexOf(element), 1);
      if (openDialogs.length === 0) document.removeEventListener("keydown", cycleTab, true);
      inert.forEach(unmarkInert);
      const top = openDialogs.at(-1);
      if (before instanceof HTMLElement && before.isConnected && before.closest("[inert]") === null) {
        before.focus();
      } else if (top && !top.contains(document.activeElement)) {
        (leadingStop(top) ?? top).focus();
      }
    };
  }, [dialog, scope]);
}

/** The open layers that take Escape, the top one last: what each does with it, if anything. */
const escapeLayers: RefObject<(() => void) | undefined>[] = [];

function closeTopLayer(event: KeyboardEvent) {
  const top = escapeLayers.at(-1);
  if (event.key !== "Escape" || event.isComposing || !top) return;
  // Nothing below the top layer sees the key, whether or not the layer closes.
  event.preventDefault();
  event.stopPropagation();
  top.current?.();
}

/** While the calling component is mounted it is the top layer that Escape closes with `close`. */
export function useEscapeToClose(close: (() => void) | undefined) {
  const latest = useRef(close);
  useLayoutEffect(() => {
    latest.current = close;
  });
  useLayoutEffect(() => {
    if (escapeLayers.length === 0) document.addEventListener("keydown", closeTopLayer, true);
    escapeLayers.push(latest);
    return () => {
      escapeLayers.splice(escapeLayers.lastIndexOf(latest), 1);
      if (escapeLayers.length === 0) document.removeEventListener("keydown", closeTopLayer, true);
    };
  }, []);
}
