import { useEffect, useMemo, useState } from "react";
import { usePageStore } from "../store/page-store";

/** The record an editor dialog is editing, and whether saving it adds a new one. */
interface Draft<T> {
  value: T;
  adding: boolean;
}

/**
 * The state of a page's editor dialog: closed, or open on a draft that is
 * either a new record (adding) or a copy of a listed one. `editor` names
 * the editor: the open draft is mirrored into the page store (in memory
 * only), so a lock keeps it and the editor opens on it again after the
 * unlock. The functions keep their identity across renders, so memoised
 * rows can take them.
 */
export function useEditorDraft<T>(editor: string) {
  const [draft, setDraft] = useState<Draft<T> | null>(() => {
    const kept = usePageStore.getState().takePendingDraft(editor);
    return kept ? { value: kept.value as T, adding: kept.adding } : null;
  });

  useEffect(() => {
    usePageStore.getState().setOpenDraft(draft ? { editor, value: draft.value, adding: draft.adding } : null);
  }, [draft, editor]);
  useEffect(
    () => () => {
      const store = usePageStore.getState();
      if (store.openDraft?.editor === editor) store.setOpenDraft(null);
    },
    [editor],
  );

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
