import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppRoot } from "./shell/AppRoot";
import { installDragRegions } from "./ipc";
import { trackInputModality } from "./components/inputModality";
import "./index.css";

installDragRegions();
trackInputModality();

const root = document.getElementById("root");
if (!root) throw new Error("The page has no #root element");

createRoot(root).render(
  <StrictMode>
    <AppRoot />
  </StrictMode>,
);
