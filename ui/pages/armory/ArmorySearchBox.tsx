import { useState, type FormEvent } from "react";
import { useNavigate } from "react-router-dom";
import { MagnifierIcon } from "./icons";

/** The name to open for a search, or null when the search does nothing. */
export function searchTarget(text: string, currentName: string | null | undefined): string | null {
  const q = text.trim();
  if (q === "" || q.toLowerCase() === (currentName ?? "").toLowerCase()) return null;
  return `/armory/${encodeURIComponent(q)}`;
}

export function ArmorySearchBox({ currentName }: { currentName?: string | null }) {
  const navigate = useNavigate();
  const [text, setText] = useState("");
  const submit = (event: FormEvent) => {
    event.preventDefault();
    const target = searchTarget(text, currentName);
    if (!target) return;
    navigate(target);
    setText("");
  };
  return (
    <form onSubmit={submit} className="flex items-center gap-2" role="search" data-testid="armory-search">
      <MagnifierIcon size={16} className="text-neutral-500" />
      <input
        className="field w-56 py-1.5"
        value={text}
        onChange={(e) => setText(e.target.value)}
        placeholder="Search character…"
        spellCheck={false}
        autoComplete="off"
        autoCorrect="off"
        autoCapitalize="off"
        data-testid="armory-search-input"
      />
      <button type="submit" className="btn-secondary py-1.5">
        Go
      </button>
    </form>
  );
}
