import { useCallback, useEffect, useRef, useState } from "react";
import { reportFailure } from "../lib/api/run-command";
import { reportReadFailure } from "../lib/reportReadFailure";
import { usePageStore } from "../store/page-store";

/** How a data page lists, saves and deletes its rows, and what it says when one of them fails. */
export interface DataListSource<T, Q, D = unknown> {
  /** What to list (a member, a member and a type); null lists nothing. */
  query: Q | null;
  read: (query: Q) => Promise<T[]>;
  create: (item: T) => Promise<unknown>;
  update: (item: T) => Promise<unknown>;
  /** Deletes `item`, answering what the core answered (the number of its deleted item). */
  delete: (item: T) => Promise<D>;
  /** The toast's sentences for a failed read, save and delete. */
  failures: { read: string; save: string; delete: string };
  /**
   * What a deletion says, offering "撤销", and the sentence for a failed
   * undo; without it a deletion is final. "撤销" runs `putBack` with the
   * deletion's answer, or creates the same row again when there is none.
   */
  undo?: { notice: (item: T) => string; failure: string; putBack?: (deletion: D, item: T) => Promise<unknown> };
}

export interface DataList<T> {
  /** The rows as last read for the current query. */
  items: T[];
  /** Reads the list again; a failed read keeps the rows and says so. */
  reload: () => Promise<void>;
  /** Creates or updates `item` and starts reading the list again; false (said in the toast) when the core refused. */
  save: (item: T, adding: boolean) => Promise<boolean>;
  /** Deletes `item` and drops it from the rows; false (said in the toast) when the core refused. */
  remove: (item: T) => Promise<boolean>;
}

const sameQuery = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

/**
 * The list of a data page (members, measurements, records) and its create,
 * update and delete, all with the same handling: every failure shows in the
 * error toast and leaves the rows as they were; an answer for a query that
 * is no longer current (another member chosen meanwhile) is dropped; a
 * deletion with `undo` offers "撤销", which puts the same row back
 * (same id and times) and reads the list again.
 */
export function useDataList<T extends { id: string }, Q, D = unknown>(source: DataListSource<T, Q, D>): DataList<T> {
  const [items, setItems] = useState<T[]>([]);
  // The source as of the last render: the callbacks below keep their identity and read it here.
  const current = useRef(source);
  useEffect(() => {
    current.current = source;
  });

  const reload = useCallback(async () => {
    const { query, read, failures } = current.current;
    if (query === null) return;
    try {
      const list = await read(query);
      if (sameQuery(current.current.query, query)) setItems(list);
    } catch (err) {
      reportReadFailure(err, failures.read);
    }
  }, []);

  const queryKey = JSON.stringify(source.query);
  useEffect(() => {
    void reload();
  }, [queryKey, reload]);

  const save = useCallback(
    async (item: T, adding: boolean) => {
      const { create, update, failures } = current.current;
      try {
        await (adding ? create(item) : update(item));
      } catch (err) {
        reportFailure(err, failures.save);
        return false;
      }
      void reload();
      return true;
    },
    [reload],
  );

  const remove = useCallback(
    async (item: T) => {
      const { delete: deleteItem, create, failures, undo } = current.current;
      let deletion: D;
      try {
        deletion = await deleteItem(item);
      } catch (err) {
        reportFailure(err, failures.delete);
        return false;
      }
      setItems((list) => list.filter((row) => row.id !== item.id));
      if (undo) {
        usePageStore.getState().setNotice({
          text: undo.notice(item),
          action: {
            label: "撤销",
            run: () => {
              (undo.putBack ? undo.putBack(deletion, item) : create(item))
                .then(reload)
                .catch((err: unknown) => reportFailure(err, undo.failure));
            },
          },
        });
      }
      return true;
    },
    [reload],
  );

  return { items, reload, save, remove };
}
