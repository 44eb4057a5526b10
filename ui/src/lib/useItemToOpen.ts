// A page's side of "open this item" (a search hit clicked): the id of the
// item the page is to show opened, handed over once.
import { useEffect, useState } from "react";
import { usePageStore } from "../store/page-store";

/**
 * The id of the item page `page` was asked to open, from the moment it was
 * asked until the page calls `done` (once the item is shown); null when
 * none. A second ask replaces the first.
 */
export function useItemToOpen(page: string): { id: string | null; done: () => void } {
  const asked = usePageStore((s) => (s.itemToOpen?.page === page ? s.itemToOpen : null));
  const [id, setId] = useState<string | null>(null);
  useEffect(() => {
    if (asked === null) return;
    const taken = usePageStore.getState().takeItemToOpen(page);
    if (taken !== "") setId(taken);
  }, [asked, page]);
  return { id, done: () => setId(null) };
}
