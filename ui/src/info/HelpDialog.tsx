import { useState } from "react";
import { CloseButton } from "../components/CloseButton";
import { ModalOverlay } from "../components/ModalOverlay";
import { helpTopics, type HelpTopic } from "./helpTopics";

interface HelpDialogProps {
  isOpen: boolean;
  onClose: () => void;
}

/** Five fixed help topics; the one last shown stays chosen for the page's life. */
export function HelpDialog({ isOpen, onClose }: HelpDialogProps) {
  const [topic, setTopic] = useState<HelpTopic>("intro");

  if (!isOpen) return null;
  const shown = helpTopics.find((entry) => entry.id === topic) ?? helpTopics[0];

  return (
    <ModalOverlay label="Help & Documentation" onEscape={onClose}>
      <div className="flex h-125 w-175 flex-col overflow-hidden rounded bg-white shadow-md">
        <div className="flex h-10 shrink-0 items-center justify-between border-b border-gray-200 bg-gray-50 px-4">
          <h2 className="text-sm font-semibold text-gray-800">Help &amp; Documentation</h2>
          <CloseButton onClose={onClose} className="text-gray-500 transition-colors hover:text-gray-800" />
        </div>
        <div className="flex min-h-0 flex-1">
          <nav aria-label="Help topics" className="w-48 shrink-0 border-r border-gray-200 bg-gray-50 py-2">
            {helpTopics.map((entry) => {
              const current = entry.id === topic;
              return (
                <button
                  key={entry.id}
                  type="button"
                  aria-current={current ? "page" : undefined}
                  onClick={() => setTopic(entry.id)}
                  className={`w-full px-4 py-2 text-left text-sm -outline-offset-2 transition-colors ${
                    current ? "bg-gray-200 font-semibold text-black" : "text-gray-600 hover:bg-gray-100"
                  }`}
                >
                  {entry.button}
                </button>
              );
            })}
          </nav>
          <article className="flex-1 overflow-y-auto p-6 text-sm text-gray-700">{shown.body}</article>
        </div>
      </div>
    </ModalOverlay>
  );
}
