import { createContext, type RefObject } from "react";

/** The scrolling list of result cards, which long file lists follow to draw only what is in view. */
export const ResultsScrollContext = createContext<RefObject<HTMLElement | null>>({ current: null });
