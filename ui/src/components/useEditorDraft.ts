import { useMemo, useState } from "react";

/** The record an editor dialog is editing, and whether saving it adds a new one. */
interface Draft<T> {
  value: T;
  adding: boolean;
}

/**
 * The state of a page's editor dialog: closed, or open on a draft that is
 * either a new record (adding) or a copy of a listed one. The functions
 * keep their identity across renders, so memoised rows can take them.
 */
export function useEditorDraft<T>() {
  const [draft, setDraft] = useState<Draft<T> | null>(null);
  const actions = useMemo(
    () => ({
      /** Opens the dialog on `blank`, to be created on save. */
      startAdding: (blank: T) => setDraft({ value: blank, adding: true }),
      /** Opens the dialog on `existing`, to be updated on save. */
      startEditing: (existing: T) => setDraft({ value: existing, adding: false }),
      /** Replaces the draft's value while the dialog is open. */
      change: (value: T) => setDraft((open) => open && { ...open, value }),
      close: () => setDraft(null),
    }),
    [],
  );
  return { draft, ...actions };
}
